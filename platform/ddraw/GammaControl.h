#pragma once
// The gamma control of a flip chain's primary: it reads and sets the ramp that the
// presenter applies to every shown frame. The hardware ramp is never touched.

#include "ddraw/SoftwareObjects.h"

class TSoftwareDirectDraw;
class TSoftwareSurface;

class TSoftwareGammaControl final : public IDirectDrawGammaControl, public TSoftwareObject {
public:
    // Holds a reference on the primary for as long as it lives.
    explicit TSoftwareGammaControl(TSoftwareSurface& primary);

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetGammaRamp(DWORD flags, DDGAMMARAMP* ramp) override;
    HRESULT SetGammaRamp(DWORD flags, DDGAMMARAMP* ramp) override;

    void Kill() override;
    ULONG References() const override { return FRefs; }
    // The primary was ended by its DirectDraw object.
    void PrimaryEnded() { FPrimary = nullptr; }

private:
    TSoftwareSurface* FPrimary;
    TSoftwareDirectDraw* FOwner;
    TObjectStore* FStore;
    ULONG FRefs = 1;
};
