#pragma once
// The default font of every device context: a bold sans-serif face of about 13 pixels on
// a 17-pixel line, rendered once from DejaVu Sans Bold into SystemFont.inc (tools/fontgen),
// as 8-bit coverage per pixel. Printable ASCII only; other characters draw as '?'.

#include <cstdint>
#include <string_view>

struct TSystemGlyph {
    int32_t Advance; // pen movement to the next character
    int32_t Left;    // bitmap's first column, from the pen position
    int32_t Top;     // bitmap's first row, from the top of the text line
    int32_t Width;
    int32_t Height;
    uint32_t Offset; // first coverage byte, rows top-down, Width bytes per row
};

namespace SystemFont {

// Height of one text line in pixels.
int32_t LineHeight();
// The glyph drawn for character c.
const TSystemGlyph& Glyph(char c);
// Coverage of a glyph's pixels: Width * Height bytes, 0 = background, 255 = full ink.
const uint8_t* Coverage(const TSystemGlyph& glyph);
// Width of the text in pixels (the sum of the advances).
int32_t TextWidth(std::string_view text);

} // namespace SystemFont
