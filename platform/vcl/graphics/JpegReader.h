#pragma once
// JPEG (JFIF) decoding with libjpeg-turbo, straight into the display's pixel format.
// A stream that libjpeg cannot read, or warns about (damaged or truncated data), raises
// EInvalidGraphic("JPEG error #n") with libjpeg's message number; nothing else escapes.

#include "gdi/BgrImage.h"

#include <cstdint>
#include <functional>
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

// Raises what Decode would raise, without making the picture.
void Check(std::span<const uint8_t> stream);

// Receives the picture a band of rows at a time: the band's first row in the picture, and
// the band as an image of the picture's width (valid only during the call).
using TBandSink = std::function<void(int32_t top, const TBgrImage& band)>;
// Decodes the picture into one buffer of a few rows, handing each band to sink as it is
// done, so that the whole picture is never held. Raises as Decode does, possibly after some
// bands were handed over, and passes on what sink raises (which stops the decoding).
void DecodeInBands(std::span<const uint8_t> stream, const TBandSink& sink);

} // namespace JpegReader
