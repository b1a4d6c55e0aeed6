/*
 * Keeps the state that decides which calls may succeed: the presenter and mode flag that a flip
 * chain needs, and the primary that blocks a second one. Surfaces and gamma controls call back
 * through the public helpers to reach the store and presenter, and to join or leave the child
 * list.
 */
#pragma once
// The software display's DirectDraw object: the exclusive hold on one window (and the
// presenter that shows it), the display mode, and the surfaces it made.

#include "ddraw/Presenter.h"
#include "ddraw/SoftwareObjects.h"

#include <memory>
#include <vector>

class TSoftwareSurface;

class TSoftwareDirectDraw final : public IDirectDraw, public TSoftwareObject {
public:
    TSoftwareDirectDraw(TObjectStore& store, IPresenterFactory& factory);

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) override;
    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface,
                          IUnknown* outer) override;
    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override;

    void Kill() override;
    ULONG References() const override { return FRefs; }

    // For the objects it made.
    TObjectStore& Store() { return FStore; }
    // Null until SetCooperativeLevel succeeds and again after Kill.
    IPresenter* Presenter() const { return FPresenter.get(); }
    void Adopt(TSoftwareObject* child) { FChildren.push_back(child); }
    void Forget(TSoftwareObject* child);
    void PrimaryEnded() { FPrimary = nullptr; }

private:
    HRESULT CreateFlipChain(const DDSURFACEDESC& desc, IDirectDrawSurface** surface);
    HRESULT CreatePicture(const DDSURFACEDESC& desc, IDirectDrawSurface** surface);
    void EndChildren();

    TObjectStore& FStore;
    IPresenterFactory& FFactory;
    // The first reference belongs to whoever receives the new object.
    ULONG FRefs = 1;
    bool FDead = false;
    HWND FWindow = 0;
    std::unique_ptr<IPresenter> FPresenter;
    bool FModeSet = false;
    // Not an owning pointer and not counted; it only marks that a chain exists.
    TSoftwareSurface* FPrimary = nullptr;
    // The store owns these objects, so leaving the list does not delete one.
    std::vector<TSoftwareObject*> FChildren;
};
