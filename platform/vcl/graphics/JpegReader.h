#pragma once
// JPEG (JFIF) decoding with libjpeg-turbo, straight into the display's pixel format.
// A stream that libjpeg cannot read, or warns about (damaged or truncated data), raises
// EInvalidGraphic("JPEG error #n") with libjpeg's message number; nothing else escapes.

#include "BgrImage.h"

#include <cstdint>
#include <span>

namespace JpegReader {

// Largest picture accepted, in pixels; a header claiming more is refused before anything
// is allocated.
constexpr uint64_t MaxPixels = uint64_t(1) << 25;

struct TJpegSize {
    int32_t Width = 0;
    int32_t Height = 0;
};

// Reads the header only.
TJpegSize ReadSize(std::span<const uint8_t> stream);
// Decodes the whole picture.
TBgrImage Decode(std::span<const uint8_t> stream);

} // namespace JpegReader
