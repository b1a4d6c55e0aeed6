#pragma once
// Lettering through FreeType, as a coverage mask to paint with.
#include "Image.h"

#include <string>

namespace artgen {

// Coverage 0..1 of `text` set in the font file at `pixelSize`, with a margin
// of `margin` pixels on every side.
Grid<double> RenderText(const std::string& fontFile, const std::string& text, int pixelSize,
                        int margin);

} // namespace artgen
