#pragma once
// Windows bitmap reading: a bitmap file ("BM" file header, info header, palette, pixels)
// or a packed DIB (the same without the file header, as a BITMAP resource stores it).
// Uncompressed (BI_RGB) 8-bit with a palette and 24-bit, bottom-up or top-down. Anything
// else, or any length that does not fit the data, raises EInvalidGraphic.

#include "gdi/BgrImage.h"

#include <cstdint>
#include <span>

namespace BmpReader {

// Largest side accepted; a header claiming more is refused before anything is allocated.
constexpr int32_t MaxSide = 32768;

TBgrImage ReadBitmapFile(std::span<const uint8_t> file);
TBgrImage ReadDib(std::span<const uint8_t> dib);

} // namespace BmpReader
