#pragma once
// Small pictures made in code, in the formats the readers take: bitmap files and DIBs,
// JPEG streams (libjpeg-turbo), and the framing a form stores a picture in.

#include "gdi/BgrImage.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace Fixtures {

struct TRgb {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    friend bool operator==(const TRgb&, const TRgb&) = default;
};

using TPixelFn = std::function<TRgb(int32_t x, int32_t y)>;
using TIndexFn = std::function<uint8_t(int32_t x, int32_t y)>;

// A 24-bit bitmap file; bottom-up unless topDown.
std::vector<uint8_t> BitmapFile24(int32_t width, int32_t height, const TPixelFn& pixel,
                                  bool topDown = false);
// An 8-bit bitmap file with the palette; colorsUsed goes into the header as given
// (0 means 256 entries, which are then all written).
std::vector<uint8_t> BitmapFile8(int32_t width, int32_t height, const std::vector<TRgb>& palette,
                                 const TIndexFn& index, bool topDown = false,
                                 uint32_t colorsUsed = 0xFFFFFFFFu);
// The same picture without its 14-byte file header: a packed DIB, as a BITMAP resource.
std::vector<uint8_t> DibOf(const std::vector<uint8_t>& bitmapFile);
// A baseline JFIF stream.
std::vector<uint8_t> Jpeg(int32_t width, int32_t height, const TPixelFn& pixel, int quality = 92);
// The picture framing of a form: name length, name, 4-byte little-endian count, stream.
std::vector<uint8_t> FormData(std::string_view className, std::span<const uint8_t> stream);
// A decoded picture.
TBgrImage Image(int32_t width, int32_t height, const TPixelFn& pixel);

inline TRgb PixelOf(const TBgrImage& image, int32_t x, int32_t y) {
    const uint8_t* p = image.Row(y) + size_t(x) * 3;
    return TRgb{p[2], p[1], p[0]};
}

} // namespace Fixtures
