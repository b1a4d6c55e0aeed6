// A surface's own pixel value for a colour, and the source colour key made from it.

#include "display/SaverDisplay.h"

#include <algorithm>
#include <cstring>

namespace {

// The pixel value at the start of a locked surface: as many bytes as a pixel has (a
// 24-bit surface holds 3; reading a 4th could leave a 1 x 1 surface), little-endian,
// cut to the format's bit count.
DWORD ReadPixelValue(const DDSURFACEDESC& desc) {
    const DWORD bits = desc.ddpfPixelFormat.dwRGBBitCount;
    if (!desc.lpSurface || bits == 0) return CLR_INVALID;
    const size_t bytes = std::min<size_t>((bits + 7) / 8, 4);
    const auto* pixel = static_cast<const uint8_t*>(desc.lpSurface);
    DWORD value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= DWORD(pixel[i]) << (8 * i);
    if (bits < 32) value &= (DWORD(1) << bits) - 1;
    return value;
}

} // namespace

DWORD MatchSurfaceColor(IDirectDrawSurface* surface, COLORREF color) {
    if (!surface) return CLR_INVALID;
    DWORD result = CLR_INVALID;
    COLORREF remembered = CLR_INVALID;
    HDC dc = nullptr;
    if (color != CLR_INVALID && surface->GetDC(&dc) == DD_OK) {
        remembered = GetPixel(dc, 0, 0);
        SetPixel(dc, 0, 0, color); // the display turns it into its own format
        surface->ReleaseDC(dc);
    }

    DDSURFACEDESC desc{};
    desc.dwSize = DDSURFACEDESC_SIZE;
    HRESULT locked = surface->Lock(nullptr, &desc, 0, nullptr);
    for (int busy = 1; locked == DDERR_WASSTILLDRAWING && busy < BusyRetryLimit; ++busy) {
        desc = DDSURFACEDESC{};
        desc.dwSize = DDSURFACEDESC_SIZE;
        locked = surface->Lock(nullptr, &desc, 0, nullptr);
    }
    if (locked == DD_OK) {
        result = ReadPixelValue(desc);
        surface->Unlock(nullptr);
    }

    if (remembered != CLR_INVALID && surface->GetDC(&dc) == DD_OK) {
        SetPixel(dc, 0, 0, remembered);
        surface->ReleaseDC(dc);
    }
    return result;
}

HRESULT SetSurfaceColorKey(IDirectDrawSurface* surface, COLORREF color) {
    if (!surface) return DDERR_INVALIDPARAMS;
    DDCOLORKEY key;
    key.dwColorSpaceLowValue = key.dwColorSpaceHighValue = MatchSurfaceColor(surface, color);
    return surface->SetColorKey(DDCKEY_SRCBLT, &key);
}
