// Taking the display and giving it back: InitDisplay, the flip chain, the shutdown's
// release of the display objects.

#include "display/SaverDisplay.h"

TSaverDisplay::~TSaverDisplay() { ReleaseDisplayObjects(); }

bool TSaverDisplay::InitDisplay() {
    if (FDisplayDriver.DirectDrawCreate(nullptr, &FDirectDraw, nullptr) != DD_OK) {
        FHost.ShutdownAndQuit();
        return false;
    }
    if (FDirectDraw->SetCooperativeLevel(FHost.DisplayWindowHandle(),
                                         DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) != DD_OK) {
        FHost.ShutdownAndQuit();
        return false;
    }
    if (FDirectDraw->SetDisplayMode(800, 600, 24) != DD_OK) {
        FHost.ShutdownAndQuit();
        return false;
    }
    if (CreateFlipChain() != DD_OK) {
        FHost.ShutdownAndQuit();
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
        FPrimary.Reset();
        FSkySurface.Reset();
        FSeaSurface.Reset();
        FStoneSurface.Reset();
        FGammaControl.Reset();
        FDirectDraw.Reset();
    }
    // No release of their own: the back buffer ended with its chain, the two gull strips
    // with the DirectDraw object that made them. Their holders must not outlive them.
    (void)FBackBuffer.Detach();
    (void)FGullSurface.Detach();
    (void)FSmallGullSurface.Detach();
    FPictureSources.clear();
}

void TSaverDisplay::FetchGammaControl() {
    if (!FPrimary) return;
    FPrimary->QueryInterface(IID_IDirectDrawGammaControl, reinterpret_cast<void**>(&FGammaControl));
}
