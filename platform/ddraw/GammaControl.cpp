/*
 * Passes ramp reads and writes through to the primary surface, which stores the ramp, so the
 * control itself keeps only links and a count. It can end in two ways. The last Release unlinks it
 * from owner and primary and deletes it, while Kill only cuts the links, after which both ramp
 * calls answer DDERR_SURFACELOST.
 */
#include "ddraw/GammaControl.h"

#include "ddraw/SoftwareDirectDraw.h"
#include "ddraw/SoftwareSurface.h"

TSoftwareGammaControl::TSoftwareGammaControl(TSoftwareSurface& primary)
    : FPrimary(&primary), FOwner(primary.Owner()), FStore(&primary.Owner()->Store()) {
    FPrimary->AddRef();
}

HRESULT TSoftwareGammaControl::QueryInterface(const GUID& iid, void** object) {
    if (!object) return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (iid != IID_IDirectDrawGammaControl) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IDirectDrawGammaControl*>(this);
    return DD_OK;
}

ULONG TSoftwareGammaControl::AddRef() { return ++FRefs; }

ULONG TSoftwareGammaControl::Release() {
    if (FRefs == 0) return 0;
    if (--FRefs > 0) return FRefs;
    if (FOwner) FOwner->Forget(this);
    // The primary is told and FPrimary is cleared before the reference goes back, because that
    // Release can delete the primary.
    if (TSoftwareSurface* primary = FPrimary) {
        primary->GammaControlReleased();
        FPrimary = nullptr;
        primary->Release(); // may end the chain when the primary was already given up
    }
    // FStore was taken at construction, so deletion still works after Kill has cleared FOwner.
    TObjectStore& store = *FStore;
    store.Destroy(this);
    return 0;
}

void TSoftwareGammaControl::Kill() {
    if (FPrimary) FPrimary->GammaControlEnded(); // gives back the reference held on it
    FPrimary = nullptr;
    FOwner = nullptr;
}

HRESULT TSoftwareGammaControl::GetGammaRamp(DWORD, DDGAMMARAMP* ramp) {
    if (!ramp) return DDERR_INVALIDPARAMS;
    if (!FPrimary) return DDERR_SURFACELOST;
    *ramp = FPrimary->Ramp();
    return DD_OK;
}

HRESULT TSoftwareGammaControl::SetGammaRamp(DWORD flags, DDGAMMARAMP* ramp) {
    if (!ramp || (flags & ~DDSGR_CALIBRATE) != 0) return DDERR_INVALIDPARAMS;
    if (!FPrimary) return DDERR_SURFACELOST;
    FPrimary->SetRamp(*ramp); // shown from the next flip on
    return DD_OK;
}
