/*
 * Looks up glyph metrics and coverage in the generated tables, which the unnamed namespace keeps
 * private here.
 */
#include "gdi/SystemFont.h"

namespace {
#include "gdi/SystemFont.inc"
} // namespace

namespace SystemFont {

int32_t LineHeight() { return SystemFontCellHeight; }

const TSystemGlyph& Glyph(char c) {
    // Replaced before indexing; bytes are taken singly, so a two-byte UTF-8 character gives two
    // '?'.
    if (c < SystemFontFirstChar || c > SystemFontLastChar) c = '?';
    return SystemFontGlyphs[c - SystemFontFirstChar];
}

const uint8_t* Coverage(const TSystemGlyph& glyph) { return SystemFontCoverage + glyph.Offset; }

int32_t TextWidth(std::string_view text) {
    int32_t width = 0;
    for (char c : text) width += Glyph(c).Advance;
    return width;
}

} // namespace SystemFont
