// BltFast: the one-to-one rectangle copy, opaque or with the source's colour key. Every
// rectangle is checked against both surfaces first; a copy never reaches outside either.

#include "ddraw/SoftwareSurface.h"
#include "ddraw/pixels/PixelCopy.h"

#include <cstdint>
#include <cstring>
#include <vector>

HRESULT TSoftwareSurface::BltFast(int32_t x, int32_t y, IDirectDrawSurface* source,
                                  RECT* sourceRect, DWORD flags) {
    if (FDead || FLost) return DDERR_SURFACELOST;
    auto* from = dynamic_cast<TSoftwareSurface*>(source);
    if (!from || from->FOwner != FOwner) return DDERR_INVALIDPARAMS;
    if (from->FDead || from->FLost) return DDERR_SURFACELOST;
    if ((flags & ~(DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT)) != 0) return DDERR_INVALIDPARAMS;
    if (Busy() || from->Busy()) return DDERR_SURFACEBUSY;

    const RECT area = sourceRect ? *sourceRect : RECT{0, 0, from->FWidth, from->FHeight};
    // 64-bit sums: no coordinate can wrap around into the surfaces.
    const int64_t width = int64_t(area.right) - area.left;
    const int64_t height = int64_t(area.bottom) - area.top;
    if (width <= 0 || height <= 0 || area.left < 0 || area.top < 0 || area.right > from->FWidth ||
        area.bottom > from->FHeight || x < 0 || y < 0 || x + width > FWidth || y + height > FHeight)
        return DDERR_INVALIDRECT;

    const uint8_t* sourcePixels = from->PixelAt(area.left, area.top);
    ptrdiff_t sourcePitch = from->FPitch;
    std::vector<uint8_t> staging;
    if (from == this) {
        // Copying within one surface: take the source rectangle aside first, so an overlap
        // reads the old pixels.
        const size_t rowBytes = size_t(width) * 3;
        staging.resize(rowBytes * size_t(height) + 4);
        PixelCopy::Opaque(sourcePixels, sourcePitch, staging.data(), ptrdiff_t(rowBytes),
                          int32_t(width), int32_t(height));
        sourcePixels = staging.data();
        sourcePitch = ptrdiff_t(rowBytes);
    }

    uint8_t* target = PixelAt(x, y);
    PixelsChanged();
    const bool keyed = (flags & DDBLTFAST_SRCCOLORKEY) && from->FHasKey;
    const bool fromPicture = from != this && !from->InChain();
    if (FRole == TSurfaceRole::Primary) {
        ChainDrawnOutsideTheLog();
    } else if (FRole == TSurfaceRole::BackBuffer) {
        // What the flip needs to tell the changed parts of the frame.
        if (!fromPicture)
            FDraws.AddUnknown(0, {x, y, int32_t(x + width), int32_t(y + height)});
        else if (keyed)
            FDraws.AddKeyed(from->FContent, from->OpaqueSpans(), int32_t(area.left),
                            int32_t(area.top), x, y, int32_t(width), int32_t(height));
        else
            FDraws.AddOpaque(from->FContent, int32_t(area.left), int32_t(area.top), x, y,
                             int32_t(width), int32_t(height));
    }
    if (FRole == TSurfaceRole::BackBuffer && fromPicture &&
        StaleColumns(FHeld, FDraws, FWidth - 1, FStale)) {
        // The buffer holds the frame before last, which drew this same picture to this same
        // place: only its pixels that something drew over since are copied again.
        for (int32_t row = 0; row < int32_t(height); ++row)
            for (const TColumnSpan& span : FStale.Row(y + row))
                std::memcpy(
                    PixelAt(span.Left, y + row),
                    from->PixelAt(int32_t(area.left) + span.Left - x, int32_t(area.top) + row),
                    size_t(span.Right - span.Left) * 3);
    } else if (keyed && fromPicture)
        // A picture is copied with its key every frame: its opaque spans are worked out once.
        PixelCopy::KeyedBySpans(from->OpaqueSpans(), from->FPixels.data(), from->FPitch,
                                int32_t(area.left), int32_t(area.top), int32_t(width),
                                int32_t(height), target, FPitch);
    else if (keyed)
        PixelCopy::Keyed(sourcePixels, sourcePitch, target, FPitch, int32_t(width), int32_t(height),
                         from->FKey.dwColorSpaceLowValue);
    else
        PixelCopy::Opaque(sourcePixels, sourcePitch, target, FPitch, int32_t(width),
                          int32_t(height));
    return DD_OK;
}
