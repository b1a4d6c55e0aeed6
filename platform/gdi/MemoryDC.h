#pragma once
// A device context over a block of 24-bit pixels (blue, green, red; rows top-down, pitch
// bytes apart): the context a surface hands out, and what tests draw into. Every operation
// is clipped to the block; nothing is ever written or read outside it.

#include "gdi/Gdi.h"

#include <cstdint>

class TMemoryDC final : public HDC__ {
public:
    // No pixels: reads give CLR_INVALID and drawing does nothing.
    TMemoryDC() = default;
    TMemoryDC(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch);
    explicit TMemoryDC(TBgrImage& image);

    // Points the context at other pixels (or at none), keeping its modes and colours.
    void Retarget(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch);

    COLORREF GetPixel(int x, int y) override;
    COLORREF SetPixel(int x, int y, COLORREF color) override;
    int SetBkMode(int mode) override;
    COLORREF SetTextColor(COLORREF color) override;
    BOOL TextOut(int x, int y, std::string_view text) override;
    BOOL DrawImage(int x, int y, const TBgrImage& image) override;

    // The background colour of OPAQUE text (white until set); returns the previous one.
    COLORREF SetBkColor(COLORREF color);
    int GetBkMode() const { return FBkMode; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }

    // The pixels written since the context was made (or retargeted), as one rectangle
    // (empty: none), and a digest of the drawing calls that wrote them: the same calls give
    // the same digest, so a surface can tell a drawing repeated from a new one; 0 when the
    // calls cannot be told apart so (a picture drawn).
    RECT Drawn() const { return FDrawn; }
    uint64_t DrawingDigest() const { return FUnrepeatable ? 0 : FDigest; }

private:
    uint8_t* PixelAt(int64_t x, int64_t y) const;
    void FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom, COLORREF color);
    void DrawGlyph(int64_t penX, int64_t top, char c);
    void Touch(int64_t left, int64_t top, int64_t right, int64_t bottom);
    void Digest(uint64_t value);

    uint8_t* FPixels = nullptr;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FPitch = 0;
    int FBkMode = OPAQUE;
    COLORREF FTextColor = RGB(0, 0, 0);
    COLORREF FBkColor = RGB(255, 255, 255);
    RECT FDrawn{0, 0, 0, 0};
    uint64_t FDigest = 0;
    bool FUnrepeatable = false;
};
