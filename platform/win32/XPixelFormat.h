#pragma once
// Conversion between 8-bit red, green and blue and the pixel values of a TrueColor visual,
// described by its three channel masks. Pure, so it is tested without a server.

#include <cstdint>

class TXPixelFormat {
public:
    TXPixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask);

    // False for masks that are empty or not one contiguous run of bits.
    bool Valid() const { return FValid; }
    unsigned long Encode(uint8_t r, uint8_t g, uint8_t b) const;
    void Decode(unsigned long pixel, uint8_t& r, uint8_t& g, uint8_t& b) const;

private:
    struct TChannel {
        unsigned long Mask = 0;
        int Shift = 0; // lowest bit of the mask
        int Bits = 0;  // width of the mask
    };
    static TChannel Describe(unsigned long mask, bool& valid);
    static unsigned long Put(const TChannel& c, uint8_t value);
    static uint8_t Get(const TChannel& c, unsigned long pixel);

    bool FValid = true; // before the channels: their construction clears it
    TChannel FRed, FGreen, FBlue;
};
