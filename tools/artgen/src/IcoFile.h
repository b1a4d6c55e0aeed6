#pragma once
// Windows icon file with a single 16-colour image.
#include "Image.h"

#include <vector>

namespace artgen {

// `transparent` holds one non-zero value per pixel that shows the background.
std::vector<unsigned char> EncodeIco4(const IndexedImage& image,
                                      const std::vector<std::uint8_t>& transparent);

} // namespace artgen

namespace artgen {

// Reads back a single-image 4-bit icon: colours, and which pixels are clear.
ByteImage DecodeIco4(const std::vector<unsigned char>& bytes,
                     std::vector<std::uint8_t>& transparent);

} // namespace artgen
