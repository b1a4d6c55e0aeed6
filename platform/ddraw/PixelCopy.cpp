#include "PixelCopy.h"

#include <cstring>

namespace PixelCopy {

void Opaque(const uint8_t* source, ptrdiff_t sourcePitch, uint8_t* target, ptrdiff_t targetPitch,
            int32_t width, int32_t height) {
    const size_t rowBytes = size_t(width) * 3;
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

void Keyed(const uint8_t* source, ptrdiff_t sourcePitch, uint8_t* target, ptrdiff_t targetPitch,
           int32_t width, int32_t height, uint32_t key) {
    if (key > 0x00FFFFFFu) { // no 24-bit pixel can hold it: nothing is left out
        Opaque(source, sourcePitch, target, targetPitch, width, height);
        return;
    }
    // Each row is walked as runs: a keyed run is skipped, an opaque run is one memcpy.
    const uint8_t* const sourceEnd = source + height * sourcePitch;
    for (; source != sourceEnd; source += sourcePitch, target += targetPitch) {
        const uint8_t* p = source;
        const uint8_t* const rowEnd = source + size_t(width) * 3;
        while (p != rowEnd) {
            while (p != rowEnd && PixelValue(p) == key) p += 3;
            const uint8_t* const runStart = p;
            while (p != rowEnd && PixelValue(p) != key) p += 3;
            if (p != runStart)
                std::memcpy(target + (runStart - source), runStart, size_t(p - runStart));
        }
    }
}

} // namespace PixelCopy
