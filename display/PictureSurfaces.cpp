// The scene's pictures as off-screen surfaces of the display, and their colour keys.

#include "display/SaverDisplay.h"
#include "vcl/core/SysUtils.h"
#include "vcl/graphics/Graphics.h"
#include "vcl/graphics/Jpeg.h"

#include <vector>

bool TSaverDisplay::LoadJpegSurface(TPictureSlot slot, TPicture& picture) {
    if (!FDirectDraw) return false;
    TJPEGImage jpeg; // freed on every path, an exception from decoding included
    jpeg.Assign(picture);
    jpeg.DIBNeeded();
    return MakePictureSurface(slot, jpeg, picture, true);
}

bool TSaverDisplay::LoadBitmapSurface(TPictureSlot slot, TPicture& picture) {
    if (!FDirectDraw) return false;
    return MakePictureSurface(slot, picture.Bitmap(), picture, false);
}

TComPtr<IDirectDrawSurface>& TSaverDisplay::Field(TPictureSlot slot) {
    switch (slot) {
    case TPictureSlot::Sky: return FSkySurface;
    case TPictureSlot::Sea: return FSeaSurface;
    case TPictureSlot::Stone: return FStoneSurface;
    case TPictureSlot::Gull: return FGullSurface;
    case TPictureSlot::SmallGull: break;
    }
    return FSmallGullSurface;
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

bool TSaverDisplay::MakePictureSurface(TPictureSlot slot, TGraphic& graphic, TPicture& picture,
                                       bool jpeg) {
    DDSURFACEDESC desc{};
    desc.dwSize = DDSURFACEDESC_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = DWORD(graphic.Width());
    desc.dwHeight = DWORD(graphic.Height());
    // Made straight into its field: should drawing fail or raise, the surface is held there
    // and released by the shutdown in its turn, not at once while the stack unwinds.
    TComPtr<IDirectDrawSurface>& field = Field(slot);
    if (FDirectDraw->CreateSurface(&desc, &field, nullptr) < 0) return false;
    IDirectDrawSurface* surface = field.Get();
    if (!DrawInto(surface, graphic)) return false; // made, but without its picture
    // A stale entry could name the same address as the new surface.
    std::erase_if(FPictureSources,
                  [&](const TPictureSource& source) { return source.Surface == surface; });
    FPictureSources.push_back(TPictureSource{surface, &picture, jpeg});
    return true;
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
