// Taking the display and giving it back: InitDisplay, the flip chain, the shutdown's
// release of the display objects.

#include "SaverDisplay.h"

namespace {

template <class T>
void ReleaseField(T*& field) {
    if (!field) return;
    field->Release();
    field = nullptr;
}

} // namespace

TSaverDisplay::~TSaverDisplay() { ReleaseDisplayObjects(); }

bool TSaverDisplay::InitDisplay() {
    if (FDisplayDriver.DirectDrawCreate(nullptr, &FDirectDraw, nullptr) != DD_OK) {
        ShutdownAndQuit();
        return false;
    }
    if (FDirectDraw->SetCooperativeLevel(DisplayWindowHandle(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) !=
        DD_OK) {
        ShutdownAndQuit();
        return false;
    }
    if (FDirectDraw->SetDisplayMode(800, 600, 24) != DD_OK) {
        ShutdownAndQuit();
        return false;
    }
    if (CreateFlipChain() != DD_OK) {
        ShutdownAndQuit();
        return false;
    }
    return true;
}

HRESULT TSaverDisplay::CreateFlipChain() {
    if (!FDirectDraw) return DDERR_GENERIC;
    if (FPrimary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    DDSURFACEDESC desc{};
    desc.dwSize = DDSURFACEDESC_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    const HRESULT result = FDirectDraw->CreateSurface(&desc, &FPrimary, nullptr);
    if (result != DD_OK) return result;
    DDSCAPS caps{};
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    return FPrimary->GetAttachedSurface(&caps, &FBackBuffer);
}

void TSaverDisplay::ReleaseDisplayObjects() {
    if (FDirectDraw) {
        ReleaseField(FPrimary);
        ReleaseField(FSkySurface);
        ReleaseField(FSeaSurface);
        ReleaseField(FStoneSurface);
        ReleaseField(FGammaControl);
        ReleaseField(FDirectDraw);
    }
    // These end with the chain and the DirectDraw object; their fields must not outlive them.
    FBackBuffer = nullptr;
    FGullSurface = nullptr;
    FSmallGullSurface = nullptr;
    FKeptPictures.clear();
}
