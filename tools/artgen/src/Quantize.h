#pragma once
// Reduces a picture to a palette for the bitmap formats that need one.
#include "Image.h"

#include <vector>

namespace artgen {

// Median-cut palette of at most `colours` entries from the pixels whose mask
// entry is non-zero (all pixels when the mask is empty).
std::vector<Rgb8> MedianCutPalette(const ByteImage& image, int colours,
                                   const std::vector<std::uint8_t>& mask = {});
// Each pixel to its nearest palette entry.
Grid<std::uint8_t> MapToPalette(const ByteImage& image, const std::vector<Rgb8>& palette);
// Floyd-Steinberg error diffusion onto a given palette.
Grid<std::uint8_t> DitherToPalette(const ByteImage& image, const std::vector<Rgb8>& palette);

} // namespace artgen
