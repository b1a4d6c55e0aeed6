// The scene's pictures as off-screen surfaces of the display, and their colour keys.

#include "Graphics.h"
#include "Jpeg.h"
#include "SaverDisplay.h"

#include <vector>

bool TSaverDisplay::LoadJpegSurface(IDirectDrawSurface*& field, TPicture& picture) {
    if (!FDirectDraw) return false;
    TJPEGImage jpeg; // freed on every path, an exception from decoding included
    jpeg.Assign(picture);
    jpeg.DIBNeeded();
    return MakePictureSurface(field, jpeg);
}

bool TSaverDisplay::LoadBitmapSurface(IDirectDrawSurface*& field, TPicture& picture) {
    if (!FDirectDraw) return false;
    return MakePictureSurface(field, picture.Bitmap());
}

bool TSaverDisplay::MakePictureSurface(IDirectDrawSurface*& field, TGraphic& graphic) {
    DDSURFACEDESC desc{};
    desc.dwSize = DDSURFACEDESC_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = DWORD(graphic.Width());
    desc.dwHeight = DWORD(graphic.Height());
    if (FDirectDraw->CreateSurface(&desc, &field, nullptr) < 0) return false;
    HDC dc = nullptr;
    if (field->GetDC(&dc) < 0) return false; // the surface stays in the field
    {
        TCanvas canvas;
        canvas.Handle = dc;
        canvas.Draw(0, 0, graphic);
    }
    field->ReleaseDC(dc);
    // A stale entry could name the same address as the new surface.
    std::erase_if(FKeptPictures, [&](const TKeptPicture& kept) { return kept.Surface == field; });
    FKeptPictures.push_back(TKeptPicture{field, graphic.Image()});
    return true;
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
