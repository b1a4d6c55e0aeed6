// The flip chain's own operations: the attached back buffer, the flip that hands each new
// front buffer to the presenter, the gamma control, and the chain's end.

#include "ddraw/GammaControl.h"
#include "ddraw/SoftwareDirectDraw.h"
#include "ddraw/SoftwareSurface.h"

void TSoftwareSurface::LinkChain(TSoftwareSurface& primary, TSoftwareSurface& back) {
    primary.FBack = &back;
    back.FFront = &primary;
}

void TSoftwareSurface::EndChain() {
    // The primary's last reference: the back buffer goes with it (a caller still holding
    // it keeps an ended surface), and the display may make a new chain.
    TSoftwareDirectDraw* owner = FOwner;
    if (TSoftwareSurface* back = FBack) {
        FBack = nullptr;
        back->FFront = nullptr;
        owner->Forget(back);
        back->Kill();
        if (back->FRefs == 0) back->Destroy();
    }
    owner->Forget(this);
    owner->PrimaryEnded();
    Destroy();
}

HRESULT TSoftwareSurface::GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface) {
    if (!surface || !caps) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (FDead) return DDERR_SURFACELOST;
    if (!FBack || !(caps->dwCaps & DDSCAPS_BACKBUFFER)) return DDERR_NOTFOUND;
    FBack->AddRef();
    *surface = FBack;
    return DD_OK;
}

HRESULT TSoftwareSurface::Flip(IDirectDrawSurface* target, DWORD) {
    if (FDead) return DDERR_SURFACELOST;
    if (FRole != TSurfaceRole::Primary || !FBack) return DDERR_NOTFLIPPABLE;
    if (target && target != static_cast<IDirectDrawSurface*>(FBack)) return DDERR_INVALIDPARAMS;
    if (CheckLost()) return DDERR_SURFACELOST;
    if (Busy() || FBack->Busy()) return DDERR_SURFACEBUSY;
    FPixels.swap(FBack->FPixels); // the back buffer's picture is in front now
    PixelsChanged();
    FBack->PixelsChanged();
    const TFrameView frame{FPixels.data(), FWidth, FHeight, FPitch};
    if (!FOwner->Presenter()->Present(frame, FRampSet ? &FRamp : nullptr)) {
        SetLost(true);
        return DDERR_SURFACELOST;
    }
    return DD_OK;
}

void TSoftwareSurface::GammaControlEnded() {
    if (!FGamma) return;
    FGamma->PrimaryEnded();
    FGamma = nullptr;
    if (FRefs > 0) --FRefs;
}

void TSoftwareSurface::SetRamp(const DDGAMMARAMP& ramp) {
    FRamp = ramp;
    FRampSet = true;
}

HRESULT TSoftwareSurface::GetGammaControl(IDirectDrawGammaControl** control) {
    if (FGamma) {
        FGamma->AddRef();
    } else {
        FGamma = FStore->Make<TSoftwareGammaControl>(*this);
        FOwner->Adopt(FGamma);
    }
    *control = FGamma;
    return DD_OK;
}
