#pragma once
// What the saver does with a decoded picture: a surface of exactly its size, the picture
// drawn in through a canvas on the surface's device context, the top-left pixel read for
// the colour key.

#include "vcl/graphics/Graphics.h"

namespace FuzzSupport {

// Draws the graphic into a surface-like block of pixels (rows padded to four bytes) and
// checks that the block then holds the picture's pixels one to one.
void DrawLikeASurface(const char* target, TGraphic& graphic);

} // namespace FuzzSupport
