#pragma once
// The copy loops behind BltFast, on 24-bit pixels (blue, green, red).

#include <cstddef>
#include <cstdint>

namespace PixelCopy {

// Copies width x height pixels. Source and target must not overlap.
void Opaque(const uint8_t* source, ptrdiff_t sourcePitch, uint8_t* target, ptrdiff_t targetPitch,
            int32_t width, int32_t height);

// As Opaque, leaving out every source pixel whose value (blue | green << 8 | red << 16)
// equals key. Reads 4 bytes at each source pixel, so one readable byte must follow the
// last pixel of every source row (surfaces keep that slack).
void Keyed(const uint8_t* source, ptrdiff_t sourcePitch, uint8_t* target, ptrdiff_t targetPitch,
           int32_t width, int32_t height, uint32_t key);

} // namespace PixelCopy
