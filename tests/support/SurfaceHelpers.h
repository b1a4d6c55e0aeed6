#pragma once
// Reading and writing a surface's pixels through Lock, for the display tests.

#include "ddraw/DDraw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace SurfaceHelpers {

inline DDSURFACEDESC LockedDesc() {
    DDSURFACEDESC desc{};
    desc.dwSize = DDSURFACEDESC_SIZE;
    return desc;
}

// Writes value(x, y) (0x00RRGGBB) into every pixel.
inline void Fill(IDirectDrawSurface* surface,
                 const std::function<uint32_t(int32_t, int32_t)>& value) {
    DDSURFACEDESC desc = LockedDesc();
    ASSERT_EQ(surface->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    auto* base = static_cast<uint8_t*>(desc.lpSurface);
    for (int32_t y = 0; y < int32_t(desc.dwHeight); ++y)
        for (int32_t x = 0; x < int32_t(desc.dwWidth); ++x) {
            uint8_t* p = base + ptrdiff_t(y) * desc.lPitch + x * 3;
            const uint32_t v = value(x, y);
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
        }
    surface->Unlock(nullptr);
}

inline void FillAll(IDirectDrawSurface* surface, uint32_t value) {
    Fill(surface, [value](int32_t, int32_t) { return value; });
}

// The pixel value at (x, y), or 0xFFFFFFFF when the surface cannot be locked.
inline uint32_t Pixel(IDirectDrawSurface* surface, int32_t x, int32_t y) {
    DDSURFACEDESC desc = LockedDesc();
    if (surface->Lock(nullptr, &desc, 0, nullptr) != DD_OK) return 0xFFFFFFFFu;
    const uint8_t* p = static_cast<uint8_t*>(desc.lpSurface) + ptrdiff_t(y) * desc.lPitch + x * 3;
    const uint32_t value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    surface->Unlock(nullptr);
    return value;
}

} // namespace SurfaceHelpers
