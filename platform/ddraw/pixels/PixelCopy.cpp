/*
 * Copies rectangles of 24-bit pixels, whole or without the pixels of a key colour. The keyed copy
 * goes in two steps: FindOpaqueSpans lists the runs to keep in each row, and KeyedBySpans clips
 * those runs to a rectangle and copies each with one memcpy. Target pixels under the key colour
 * are left as they were.
 */
#include "ddraw/pixels/PixelCopy.h"

#include <cstring>

namespace PixelCopy {

void Opaque(const uint8_t* source, ptrdiff_t sourcePitch, uint8_t* target, ptrdiff_t targetPitch,
            int32_t width, int32_t height) {
    const size_t rowBytes = size_t(width) * 3;
    // With both sides packed the rows follow each other without gaps, so one copy covers them all.
    if (sourcePitch == ptrdiff_t(rowBytes) && targetPitch == ptrdiff_t(rowBytes)) {
        std::memcpy(target, source, rowBytes * size_t(height)); // one block
        return;
    }
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(target + y * targetPitch, source + y * sourcePitch, rowBytes);
}

namespace {

inline uint32_t PixelValue(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value & 0x00FFFFFFu; // little-endian: blue in the low byte
}

} // namespace

TOpaqueSpans FindOpaqueSpans(const uint8_t* pixels, ptrdiff_t pitch, int32_t width, int32_t height,
                             uint32_t key) {
    TOpaqueSpans spans;
    spans.RowStart.reserve(size_t(height) + 1);
    for (int32_t y = 0; y < height; ++y) {
        // Written before the row's spans are added, so a row wholly of the key colour has the same
        // start as the next row and reads as empty.
        spans.RowStart.push_back(uint32_t(spans.Spans.size()));
        const uint8_t* const row = pixels + ptrdiff_t(y) * pitch;
        int32_t x = 0;
        while (x < width) {
            while (x < width && PixelValue(row + ptrdiff_t(x) * 3) == key) ++x;
            const int32_t begin = x;
            while (x < width && PixelValue(row + ptrdiff_t(x) * 3) != key) ++x;
            // For key, A, B, key, C the spans are {1, 3} and {4, 5}; a row that ends in key pixels
            // leaves an empty run here, which is dropped.
            if (x != begin) spans.Spans.push_back({begin, x});
        }
    }
    // The closing entry lets the last row find its end in the same way as the others.
    spans.RowStart.push_back(uint32_t(spans.Spans.size()));
    return spans;
}

void KeyedBySpans(const TOpaqueSpans& spans, const uint8_t* pixels, ptrdiff_t pitch, int32_t left,
                  int32_t top, int32_t width, int32_t height, uint8_t* target,
                  ptrdiff_t targetPitch) {
    const int32_t right = left + width;
    for (int32_t y = top; y < top + height; ++y, target += targetPitch) {
        const uint8_t* const row = pixels + ptrdiff_t(y) * pitch;
        const TOpaqueSpan* span = spans.Spans.data() + spans.RowStart[size_t(y)];
        const TOpaqueSpan* const rowEnd = spans.Spans.data() + spans.RowStart[size_t(y) + 1];
        // Spans run from left to right, so the first one at or past the right edge ends the row.
        // With left 2 and width 3, a span {1, 4} is cut to {2, 4} and lands at the target's first
        // pixel.
        for (; span != rowEnd && span->Begin < right; ++span) {
            const int32_t begin = span->Begin > left ? span->Begin : left;
            const int32_t end = span->End < right ? span->End : right;
            if (begin < end)
                std::memcpy(target + ptrdiff_t(begin - left) * 3, row + ptrdiff_t(begin) * 3,
                            size_t(end - begin) * 3);
        }
    }
}

void Keyed(const uint8_t* source, ptrdiff_t sourcePitch, uint8_t* target, ptrdiff_t targetPitch,
           int32_t width, int32_t height, uint32_t key) {
    if (key > 0x00FFFFFFu) { // no 24-bit pixel can hold it: nothing is left out
        Opaque(source, sourcePitch, target, targetPitch, width, height);
        return;
    }
    KeyedBySpans(FindOpaqueSpans(source, sourcePitch, width, height, key), source, sourcePitch, 0,
                 0, width, height, target, targetPitch);
}

} // namespace PixelCopy
