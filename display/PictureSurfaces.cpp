// The scene's pictures as off-screen surfaces of the display, and their colour keys.

#include "Graphics.h"
#include "Jpeg.h"
#include "SaverDisplay.h"

#include <vector>

TPictureSurface TSaverDisplay::LoadJpegSurface(TPicture& picture) {
    if (!FDirectDraw) return {};
    TJPEGImage jpeg; // freed on every path, an exception from decoding included
    jpeg.Assign(picture);
    jpeg.DIBNeeded();
    return MakePictureSurface(jpeg);
}

TPictureSurface TSaverDisplay::LoadBitmapSurface(TPicture& picture) {
    if (!FDirectDraw) return {};
    return MakePictureSurface(picture.Bitmap());
}

TPictureSurface TSaverDisplay::MakePictureSurface(TGraphic& graphic) {
    DDSURFACEDESC desc{};
    desc.dwSize = DDSURFACEDESC_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = DWORD(graphic.Width());
    desc.dwHeight = DWORD(graphic.Height());
    TPictureSurface made;
    if (FDirectDraw->CreateSurface(&desc, &made.Surface, nullptr) < 0) return {};
    IDirectDrawSurface* surface = made.Surface.Get();
    HDC dc = nullptr;
    if (surface->GetDC(&dc) < 0) return made; // made, but without its picture
    {
        TCanvas canvas;
        canvas.Handle = dc;
        canvas.Draw(0, 0, graphic);
    }
    surface->ReleaseDC(dc);
    // A stale entry could name the same address as the new surface.
    std::erase_if(FKeptPictures, [&](const TKeptPicture& kept) { return kept.Surface == surface; });
    FKeptPictures.push_back(TKeptPicture{surface, graphic.Image()});
    made.Loaded = true;
    return made;
}

bool TSaverDisplay::RedrawPicture(IDirectDrawSurface* surface) {
    for (TKeptPicture& kept : FKeptPictures) {
        if (kept.Surface != surface) continue;
        HDC dc = nullptr;
        if (surface->GetDC(&dc) < 0 || !dc) return false;
        const BOOL drawn = dc->DrawImage(0, 0, kept.Image);
        surface->ReleaseDC(dc);
        return drawn != FALSE;
    }
    return false; // not one of ours: nothing to draw it from
}
