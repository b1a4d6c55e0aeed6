#pragma once
// PNG output through libpng, with no time stamps so reruns give equal files.
#include "Image.h"

#include <filesystem>
#include <vector>

namespace artgen {

void WritePng(const std::filesystem::path& path, const ByteImage& image);
// `alpha` holds one 0..255 value per pixel.
void WritePngWithAlpha(const std::filesystem::path& path, const ByteImage& image,
                       const std::vector<std::uint8_t>& alpha);

} // namespace artgen
