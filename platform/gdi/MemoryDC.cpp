/*
 * Draws pixels, text and pictures into a block of 24-bit pixels that the caller owns, and records
 * what was drawn. Retarget either accepts the block or sets a null pointer with zero sizes, and
 * the clipping in the other methods relies on that pair. Drawing calls clip in 64-bit arithmetic
 * and widen one bounding rectangle through Touch. Pixels and text also mix their arguments into
 * the running digest, while a picture that reaches the target gives the digest up until the next
 * Retarget.
 */
#include "gdi/MemoryDC.h"

#include "gdi/SystemFont.h"

#include <algorithm>
#include <cstring>

namespace {

// Coverage blend of one channel: a = 255 gives the ink exactly.
inline uint8_t Blend(uint8_t ink, uint8_t back, uint32_t a) {
    // Adding 127 rounds to the nearest value: ink 200 over 101 at a = 128 gives 38427 / 255, about
    // 150.7, stored as 151 and not 150.
    return uint8_t((uint32_t(ink) * a + uint32_t(back) * (255u - a) + 127u) / 255u);
}

} // namespace

TMemoryDC::TMemoryDC(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch) {
    Retarget(pixels, width, height, pitch);
}

TMemoryDC::TMemoryDC(TBgrImage& image) {
    // A buffer shorter than its stated size leaves the context without pixels. Otherwise the
    // context points into the image's vector, which must not be reallocated while it is in use.
    if (!image.Empty() && image.Pixels.size() >= size_t(image.Width) * size_t(image.Height) * 3)
        Retarget(image.Pixels.data(), image.Width, image.Height, image.Width * 3);
}

void TMemoryDC::Retarget(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch) {
    // The row size is computed in 64 bits because width * 3 can overflow 32. Padding is accepted
    // (width 100 with pitch 304), a negative pitch is not.
    const bool usable = pixels && width > 0 && height > 0 && int64_t(pitch) >= int64_t(width) * 3;
    FPixels = usable ? pixels : nullptr;
    FWidth = usable ? width : 0;
    FHeight = usable ? height : 0;
    FPitch = usable ? pitch : 0;
    // The record describes the former pixels, so it starts afresh.
    FDrawn = RECT{0, 0, 0, 0};
    FDigest = 0;
    FUnrepeatable = false;
}

void TMemoryDC::Touch(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, FWidth);
    bottom = std::min<int64_t>(bottom, FHeight);
    if (left >= right || top >= bottom) return;
    // An empty record is replaced, not merged: a first pixel at (50, 20) must give 50, 20, 51, 21,
    // where a union with the zeros would start at the corner.
    if (FDrawn.left >= FDrawn.right) {
        FDrawn = RECT{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
        return;
    }
    FDrawn.left = std::min(FDrawn.left, int32_t(left));
    FDrawn.top = std::min(FDrawn.top, int32_t(top));
    FDrawn.right = std::max(FDrawn.right, int32_t(right));
    FDrawn.bottom = std::max(FDrawn.bottom, int32_t(bottom));
}

void TMemoryDC::Digest(uint64_t value) {
    // FNV-1a over the value's bytes, never 0 once anything was drawn.
    uint64_t digest = FDigest == 0 ? 14695981039346656037ull : FDigest;
    for (int i = 0; i < 8; ++i, value >>= 8) digest = (digest ^ (value & 0xFF)) * 1099511628211ull;
    // 0 is kept to mean that nothing was drawn, so a hash that comes out as 0 is stored as 1.
    FDigest = digest == 0 ? 1 : digest;
}

uint8_t* TMemoryDC::PixelAt(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return nullptr;
    return FPixels + y * FPitch + x * 3;
}

COLORREF TMemoryDC::GetPixel(int x, int y) {
    const uint8_t* p = PixelAt(x, y);
    return p ? RGB(p[2], p[1], p[0]) : CLR_INVALID;
}

COLORREF TMemoryDC::SetPixel(int x, int y, COLORREF color) {
    uint8_t* p = PixelAt(x, y);
    if (!p) return CLR_INVALID;
    // The leading 1 here and 2 in TextOut keep the two kinds of call apart in the digest.
    Digest(1);
    Digest(uint64_t(uint32_t(x)) << 32 | uint32_t(y));
    Digest(color & 0x00FFFFFFu);
    Touch(x, y, int64_t(x) + 1, int64_t(y) + 1);
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
    return RGB(p[2], p[1], p[0]); // 24 bits hold every colour exactly
}

int TMemoryDC::SetBkMode(int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    const int previous = FBkMode;
    FBkMode = mode;
    return previous;
}

COLORREF TMemoryDC::SetTextColor(COLORREF color) {
    const COLORREF previous = FTextColor;
    FTextColor = color & 0x00FFFFFFu;
    return previous;
}

COLORREF TMemoryDC::SetBkColor(COLORREF color) {
    const COLORREF previous = FBkColor;
    FBkColor = color & 0x00FFFFFFu;
    return previous;
}

void TMemoryDC::FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom, COLORREF color) {
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, FWidth);
    bottom = std::min<int64_t>(bottom, FHeight);
    Touch(left, top, right, bottom);
    for (int64_t y = top; y < bottom; ++y) {
        uint8_t* p = FPixels + y * FPitch + left * 3;
        for (int64_t x = left; x < right; ++x, p += 3) {
            p[0] = GetBValue(color);
            p[1] = GetGValue(color);
            p[2] = GetRValue(color);
        }
    }
}

void TMemoryDC::DrawGlyph(int64_t penX, int64_t top, char c) {
    const TSystemGlyph& glyph = SystemFont::Glyph(c);
    const uint8_t* coverage = SystemFont::Coverage(glyph);
    const uint8_t inkB = GetBValue(FTextColor), inkG = GetGValue(FTextColor),
                  inkR = GetRValue(FTextColor);
    const int64_t left = penX + glyph.Left;
    const int64_t firstRow = top + glyph.Top;
    // Only the part of the glyph that lies on the pixels is visited.
    const int64_t colBegin = std::max<int64_t>(0, -left);
    // With left = -3 and a glyph 8 wide, columns 3 to 7 land on target columns 0 to 4. A glyph
    // wholly outside gives an end not above its begin, so Touch and the loops do nothing.
    const int64_t colEnd = std::min<int64_t>(glyph.Width, int64_t(FWidth) - left);
    const int64_t rowBegin = std::max<int64_t>(0, -firstRow);
    const int64_t rowEnd = std::min<int64_t>(glyph.Height, int64_t(FHeight) - firstRow);
    Touch(left + colBegin, firstRow + rowBegin, left + colEnd, firstRow + rowEnd);
    for (int64_t row = rowBegin; row < rowEnd; ++row) {
        const uint8_t* source = coverage + row * glyph.Width;
        uint8_t* target = FPixels + (firstRow + row) * FPitch + (left + colBegin) * 3;
        for (int64_t col = colBegin; col < colEnd; ++col, target += 3) {
            const uint32_t a = source[col];
            if (a == 0) continue;
            target[0] = Blend(inkB, target[0], a);
            target[1] = Blend(inkG, target[1], a);
            target[2] = Blend(inkR, target[2], a);
        }
    }
}

BOOL TMemoryDC::TextOut(int x, int y, std::string_view text) {
    if (!FPixels) return TRUE; // nothing to draw on; like a fully clipped text
    Digest(2);
    // The coordinates may be negative here: without the cast to 32 bits, y = -1 would set all the
    // upper bits and hide x.
    Digest(uint64_t(uint32_t(x)) << 32 | uint32_t(y));
    Digest(uint64_t(FTextColor) << 32 | FBkColor);
    // The length goes in before the characters, so that one text's end cannot be confused with the
    // next call's start.
    Digest(uint64_t(FBkMode) << 32 | text.size());
    for (char c : text) Digest(uint8_t(c));
    // The background goes first, because the glyphs blend with the pixels they find and a later
    // fill would cover them.
    if (FBkMode == OPAQUE)
        FillRect(x, y, int64_t(x) + SystemFont::TextWidth(text),
                 int64_t(y) + SystemFont::LineHeight(), FBkColor);
    int64_t penX = x;
    for (char c : text) {
        // Characters past the right edge are not drawn, though they already count in the digest.
        if (penX >= FWidth) break;
        DrawGlyph(penX, y, c);
        penX += SystemFont::Glyph(c).Advance;
    }
    return TRUE;
}

BOOL TMemoryDC::DrawImage(int x, int y, const TBgrImage& image) {
    if (image.Empty()) return TRUE;
    const size_t rowBytes = size_t(image.Width) * 3;
    if (image.Pixels.size() < rowBytes * size_t(image.Height)) return FALSE;
    if (!FPixels) return TRUE;
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + image.Width, FWidth);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + image.Height, FHeight);
    if (left >= right || top >= bottom) return TRUE;
    // Set only after clipping, so a picture wholly off the target leaves the digest usable.
    FUnrepeatable = true; // a picture's pixels are not worth a digest
    Touch(left, top, right, bottom);
    const size_t copyBytes = size_t(right - left) * 3;
    for (int64_t row = top; row < bottom; ++row) {
        // With x = -10 and left = 0, each source row is read from column 10, byte 30.
        const uint8_t* source = image.Row(int32_t(row - y)) + (left - x) * 3;
        std::memcpy(FPixels + row * FPitch + left * 3, source, copyBytes);
    }
    return TRUE;
}
