/*
 * Sets one line of text in two passes. The first renders the characters in order with FreeType,
 * copies out their bitmaps and tracks how far they reach; the second sizes the grid from those
 * extents and paints the copies into it. The grid has to wait because its width and baseline are
 * known only after the last glyph.
 */
#include "Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>
#include <vector>

namespace artgen {

Grid<double> RenderText(const std::string& fontFile, const std::string& text, int pixelSize,
                        int margin) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType did not start");
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0)
        throw std::runtime_error("cannot open font " + fontFile);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));

    struct Glyph {
        std::vector<unsigned char> bits;
        int width, rows, pitch, left, top, x;
    };
    std::vector<Glyph> glyphs;
    // FreeType's 26.6 fixed point, 64 units to a pixel. The fraction stays in the pen and is
    // dropped only for placing: 650 gives x = 10, and the odd 10 units carry on.
    long pen = 0;
    FT_UInt previous = 0;
    int ascent = 0, descent = 0;
    for (const char ch : text) {
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(ch));
        if (previous != 0 && FT_HAS_KERNING(face)) {
            FT_Vector kerning{};
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kerning);
            pen += kerning.x;
        }
        FT_Load_Glyph(face, index, FT_LOAD_RENDER);
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Glyph g{{},
                static_cast<int>(bitmap.width),
                static_cast<int>(bitmap.rows),
                bitmap.pitch,
                slot->bitmap_left,
                slot->bitmap_top,
                static_cast<int>(pen >> 6)};
        // The face has one glyph slot, which the next load overwrites, so the pixels must be
        // copied now.
        g.bits.assign(bitmap.buffer,
                      bitmap.buffer + bitmap.rows * static_cast<unsigned>(bitmap.pitch));
        ascent = std::max(ascent, g.top);
        // Rows below the baseline: 12 rows with top 9 reach 3 below.
        descent = std::max(descent, g.rows - g.top);
        glyphs.push_back(std::move(g));
        pen += slot->advance.x;
        previous = index;
    }
    int right = 0;
    for (const Glyph& g : glyphs) right = std::max(right, g.x + g.left + g.width);
    Grid<double> mask(right + 2 * margin, ascent + descent + 2 * margin, 0.0);
    for (const Glyph& g : glyphs)
        for (int row = 0; row < g.rows; ++row)
            for (int col = 0; col < g.width; ++col) {
                // Rows count downwards from the tallest glyph's top: margin 4, ascent 20 and top
                // 15 start at y = 9.
                const int x = margin + g.x + g.left + col, y = margin + ascent - g.top + row;
                // Neighbouring boxes can overlap, so the larger coverage wins and a blank corner
                // doesn't erase ink.
                if (mask.Contains(x, y))
                    mask.At(x, y) =
                        std::max(mask.At(x, y),
                                 g.bits[static_cast<std::size_t>(row * g.pitch + col)] / 255.0);
            }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return mask;
}

} // namespace artgen
