#pragma once
// Rows of 24-bit pixels (blue, green, red) turned into 32-bit 0xFFRRGGBB words (XRGB8888 with
// an opaque top byte), as window surfaces, buffers and textures take them: once a frame for every
// changed row, so it is the presenter's main cost.

#include <array>
#include <cstdint>

namespace PixelConvert {

using TLookup = std::array<std::array<uint8_t, 256>, 3>; // red, green, blue

// The fastest conversion this processor has (SSSE3 where present).
void RowPlain(const uint8_t* source, uint32_t* target, int32_t width);
// The portable one, which the fast one must equal.
void RowPlainScalar(const uint8_t* source, uint32_t* target, int32_t width);
// Each channel mapped through its lookup table.
void RowThroughLookup(const uint8_t* source, uint32_t* target, int32_t width,
                      const TLookup& lookup);

} // namespace PixelConvert
