#pragma once
// The program icon: a round badge with the low sun over the sea and a gull.
#include "Image.h"

#include <vector>

namespace artgen {

struct IconPicture {
    ByteImage colour;
    std::vector<std::uint8_t> alpha; // one 0..255 value per pixel
};

IconPicture RenderIcon(int size);
// 32 x 32, 16 colours, for the Windows icon resource.
IndexedImage ReduceIcon(const IconPicture& icon, std::vector<std::uint8_t>& transparentMask);

} // namespace artgen
