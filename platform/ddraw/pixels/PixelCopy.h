#pragma once
// The copy loops behind BltFast, on 24-bit pixels (blue, green, red).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PixelCopy {

// Copies width x height pixels. Source and target must not overlap.
void Opaque(const uint8_t* source, ptrdiff_t sourcePitch, uint8_t* target, ptrdiff_t targetPitch,
            int32_t width, int32_t height);

// As Opaque, leaving out every source pixel whose value (blue | green << 8 | red << 16)
// equals key. Reads 4 bytes at each source pixel, so one readable byte must follow the
// last pixel of every source row (surfaces keep that slack).
void Keyed(const uint8_t* source, ptrdiff_t sourcePitch, uint8_t* target, ptrdiff_t targetPitch,
           int32_t width, int32_t height, uint32_t key);

// The stretches of a keyed picture that are not its key colour, row by row: worked out once
// per picture, so that copying it again needs no look at each pixel.
struct TOpaqueSpan {
    int32_t Begin; // first pixel
    int32_t End;   // one past the last
};
struct TOpaqueSpans {
    std::vector<uint32_t> RowStart; // one entry per row and one more: row y is [y, y + 1)
    std::vector<TOpaqueSpan> Spans;
};

// Reads the same 4 bytes per pixel as Keyed, so the same slack must follow each row.
TOpaqueSpans FindOpaqueSpans(const uint8_t* pixels, ptrdiff_t pitch, int32_t width, int32_t height,
                             uint32_t key);

// As Keyed, for the rectangle at (left, top) of the picture whose spans are given; the
// rectangle must lie inside that picture.
void KeyedBySpans(const TOpaqueSpans& spans, const uint8_t* pixels, ptrdiff_t pitch, int32_t left,
                  int32_t top, int32_t width, int32_t height, uint8_t* target,
                  ptrdiff_t targetPitch);

} // namespace PixelCopy
