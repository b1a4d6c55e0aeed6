/*
 * Splits each channel mask into a shift and a width once, then uses them to pack 8-bit colours
 * into pixel values and to unpack them again. Describe clears the shared FValid flag on a bad
 * mask; Put and Get scale a single channel for Encode and Decode.
 */
#include "win32/XPixelFormat.h"

TXPixelFormat::TXPixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask)
    : FRed(Describe(redMask, FValid)), FGreen(Describe(greenMask, FValid)),
      FBlue(Describe(blueMask, FValid)) {}

TXPixelFormat::TChannel TXPixelFormat::Describe(unsigned long mask, bool& valid) {
    TChannel c;
    c.Mask = mask;
    if (mask == 0) {
        valid = false;
        return c;
    }
    while (((mask >> c.Shift) & 1u) == 0) ++c.Shift;
    while (c.Shift + c.Bits < int(sizeof(unsigned long) * 8) && ((mask >> (c.Shift + c.Bits)) & 1u))
        ++c.Bits;
    // 0xF800 gives shift 11, 5 bits and a matching run; 0xF0F0 gives the run 0xF0, so it is
    // invalid.
    const unsigned long run =
        (c.Bits >= int(sizeof(unsigned long) * 8)) ? ~0ul : (((1ul << c.Bits) - 1u) << c.Shift);
    if (run != mask) valid = false;
    return c;
}

unsigned long TXPixelFormat::Put(const TChannel& c, uint8_t value) {
    if (c.Bits == 0) return 0;
    unsigned long v = value;
    if (c.Bits < 8)
        v >>= (8 - c.Bits);
    else if (c.Bits > 8)
        v = (v * ((1ul << c.Bits) - 1u) + 127u) / 255u;
    return (v << c.Shift) & c.Mask;
}

uint8_t TXPixelFormat::Get(const TChannel& c, unsigned long pixel) {
    if (c.Bits == 0) return 0;
    const unsigned long v = (pixel & c.Mask) >> c.Shift;
    const unsigned long top = (1ul << c.Bits) - 1u;
    // Scales to 0..255 with rounding: in 5 bits, 200 is stored as 25 and read back as 206.
    return uint8_t((v * 255u + top / 2) / top);
}

unsigned long TXPixelFormat::Encode(uint8_t r, uint8_t g, uint8_t b) const {
    return Put(FRed, r) | Put(FGreen, g) | Put(FBlue, b);
}

void TXPixelFormat::Decode(unsigned long pixel, uint8_t& r, uint8_t& g, uint8_t& b) const {
    r = Get(FRed, pixel);
    g = Get(FGreen, pixel);
    b = Get(FBlue, pixel);
}
