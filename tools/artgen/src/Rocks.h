#pragma once
// The rock foreground: dark boulders against the sunset with warm light on
// their upper edges. Palette picture of 17 colours whose entry 0, (1, 1, 1),
// is the transparent colour and also the top-left pixel.
#include "Image.h"

namespace artgen {

inline constexpr Rgb8 kRockTransparent{1, 1, 1};

IndexedImage RenderRocks();

// 8-bit RGB view of a palette picture.
ByteImage Expand(const IndexedImage& image);

} // namespace artgen
