// The scene's pictures as off-screen surfaces of the display, and their colour keys.

#include "display/SaverDisplay.h"
#include "vcl/core/SysUtils.h"
#include "vcl/graphics/Graphics.h"
#include "vcl/graphics/Jpeg.h"

#include <vector>

TPictureSurface TSaverDisplay::LoadJpegSurface(TPicture& picture) {
    if (!FDirectDraw) return {};
    TJPEGImage jpeg; // freed on every path, an exception from decoding included
    jpeg.Assign(picture);
    jpeg.DIBNeeded();
    return MakePictureSurface(jpeg, picture, true);
}

TPictureSurface TSaverDisplay::LoadBitmapSurface(TPicture& picture) {
    if (!FDirectDraw) return {};
    return MakePictureSurface(picture.Bitmap(), picture, false);
}

namespace {

bool DrawInto(IDirectDrawSurface* surface, TGraphic& graphic) {
    HDC dc = nullptr;
    if (surface->GetDC(&dc) < 0) return false;
    // A JPEG decodes while it is drawn; should that raise, the context is still given back.
    struct TGiveBack {
        IDirectDrawSurface* Surface;
        HDC Dc;
        ~TGiveBack() { Surface->ReleaseDC(Dc); }
    } giveBack{surface, dc};
    TCanvas canvas;
    canvas.Handle = dc;
    canvas.Draw(0, 0, graphic);
    return true;
}

} // namespace

TPictureSurface TSaverDisplay::MakePictureSurface(TGraphic& graphic, TPicture& picture, bool jpeg) {
    DDSURFACEDESC desc{};
    desc.dwSize = DDSURFACEDESC_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = DWORD(graphic.Width());
    desc.dwHeight = DWORD(graphic.Height());
    TPictureSurface made;
    if (FDirectDraw->CreateSurface(&desc, &made.Surface, nullptr) < 0) return {};
    IDirectDrawSurface* surface = made.Surface.Get();
    if (!DrawInto(surface, graphic)) return made; // made, but without its picture
    // A stale entry could name the same address as the new surface.
    std::erase_if(FPictureSources,
                  [&](const TPictureSource& source) { return source.Surface == surface; });
    FPictureSources.push_back(TPictureSource{surface, &picture, jpeg});
    made.Loaded = true;
    return made;
}

bool TSaverDisplay::RedrawPicture(IDirectDrawSurface* surface) {
    for (const TPictureSource& source : FPictureSources) {
        if (source.Surface != surface) continue;
        if (!source.Jpeg) return DrawInto(surface, source.Picture->Bitmap());
        // Decoded afresh and freed again: nothing decoded stays behind.
        TJPEGImage jpeg;
        jpeg.Assign(*source.Picture);
        try {
            jpeg.DIBNeeded();
        } catch (const Exception&) {
            return false; // it decoded at start; should it not now, the picture is left out
        }
        return DrawInto(surface, jpeg);
    }
    return false; // not one of ours: nothing to draw it from
}
