/*
 * Builds surfaces after a fixed order of setup: SetCooperativeLevel obtains a presenter for the
 * window, SetDisplayMode marks the mode as set, and only then can CreateSurface make the flip
 * chain. Plain pictures need neither step. The objects made are listed in FChildren but owned by
 * the store. When the last reference goes, Kill ends the children and then drops the presenter,
 * and children that callers still hold stay in the store in their dead state.
 */
#include "ddraw/SoftwareDirectDraw.h"

#include "ddraw/SoftwareDisplay.h"
#include "ddraw/SoftwareSurface.h"

#include <algorithm>
#include <cstdio>
#include <new>

TSoftwareDirectDraw::TSoftwareDirectDraw(TObjectStore& store, IPresenterFactory& factory)
    : FStore(store), FFactory(factory) {}

HRESULT TSoftwareDirectDraw::QueryInterface(const GUID&, void** object) {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
}

ULONG TSoftwareDirectDraw::AddRef() { return ++FRefs; }

ULONG TSoftwareDirectDraw::Release() {
    // A call at count 0 stops here, which keeps the unsigned count from wrapping round.
    if (FRefs == 0) return 0;
    if (--FRefs > 0) return FRefs;
    // The last reference: every surface made from this object ends with it, and the
    // exclusive hold (the presenter) is given up.
    Kill();
    // This object is gone after the call, so the result is a constant and not read from FRefs.
    FStore.Destroy(this);
    return 0;
}

void TSoftwareDirectDraw::Kill() {
    FDead = true;
    EndChildren();
    FPresenter.reset();
    FWindow = 0;
}

void TSoftwareDirectDraw::EndChildren() {
    // The list is moved out first, so a Forget made while a child ends searches an empty list and
    // cannot disturb the loops below.
    const std::vector<TSoftwareObject*> children = std::move(FChildren);
    FChildren.clear();
    FPrimary = nullptr;
    // All children are killed before one is deleted, because ending one can touch another: a gamma
    // control's Kill calls its primary.
    for (TSoftwareObject* child : children) child->Kill();
    // Counts are read after the kills, which can lower them. A primary held only by its gamma
    // control goes from 1 to 0 in the first pass and is deleted here.
    for (TSoftwareObject* child : children)
        if (child->References() == 0) FStore.Destroy(child);
}

void TSoftwareDirectDraw::Forget(TSoftwareObject* child) {
    FChildren.erase(std::remove(FChildren.begin(), FChildren.end(), child), FChildren.end());
}

HRESULT TSoftwareDirectDraw::SetCooperativeLevel(HWND window, DWORD flags) {
    if (FDead) return DDERR_GENERIC;
    // Only the exclusive full-screen hold is offered: it is all the saver asks for.
    const DWORD fullScreen = DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN;
    if ((flags & fullScreen) != fullScreen || window == 0) return DDERR_INVALIDPARAMS;
    // Asking again for the same window keeps the presenter, and works even while a chain exists.
    if (FPresenter && window == FWindow) return DD_OK;
    if (FPrimary) return DDERR_GENERIC; // the chain shows on the window it was made for
    std::string error;
    std::unique_ptr<IPresenter> presenter = FFactory.CreatePresenter(window, error);
    if (!presenter) {
        std::fprintf(stderr, "ostrelle: cannot show the display on window 0x%lx: %s\n",
                     static_cast<unsigned long>(window),
                     error.empty() ? "unknown cause" : error.c_str());
        return DDERR_GENERIC;
    }
    // The old presenter is replaced only once the new one exists, so a failed request leaves the
    // previous window and presenter in place.
    FPresenter = std::move(presenter);
    FWindow = window;
    return DD_OK;
}

HRESULT TSoftwareDirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
    if (FDead) return DDERR_GENERIC;
    if (width != SoftwareDisplay::ModeWidth || height != SoftwareDisplay::ModeHeight ||
        bitsPerPixel != SoftwareDisplay::ModeBitsPerPixel)
        return DDERR_INVALIDMODE;
    // No screen mode is switched; the flag only lets CreateFlipChain proceed. A request for 640 x
    // 480 x 24 fails above and leaves the flag as it was.
    FModeSet = true;
    return DD_OK;
}

HRESULT TSoftwareDirectDraw::CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface,
                                           IUnknown* outer) {
    // The out-parameter is cleared before the other checks, so a later failure leaves the caller
    // with null.
    if (!surface) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (FDead) return DDERR_GENERIC;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!desc || desc->dwSize != DDSURFACEDESC_SIZE || !(desc->dwFlags & DDSD_CAPS))
        return DDERR_INVALIDPARAMS;
    // Pixel memory can run out in either path; callers expect a result code, not an exception.
    try {
        if (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) return CreateFlipChain(*desc, surface);
        return CreatePicture(*desc, surface);
    } catch (const std::bad_alloc&) {
        return DDERR_OUTOFMEMORY;
    }
}

HRESULT TSoftwareDirectDraw::CreateFlipChain(const DDSURFACEDESC& desc,
                                             IDirectDrawSurface** surface) {
    // Flip hands its frame to the presenter without a null check, so a chain must not exist
    // without one.
    if (!FPresenter) return DDERR_NOEXCLUSIVEMODE;
    if (!FModeSet) return DDERR_INVALIDMODE;
    // The one chain offered: a primary with exactly one back buffer.
    const DWORD chainCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    if ((desc.ddsCaps.dwCaps & chainCaps) != chainCaps || !(desc.dwFlags & DDSD_BACKBUFFERCOUNT) ||
        desc.dwBackBufferCount != 1)
        return DDERR_INVALIDPARAMS;
    if (FPrimary) return DDERR_PRIMARYSURFACEALREADYEXISTS;

    const auto width = int32_t(SoftwareDisplay::ModeWidth);
    const auto height = int32_t(SoftwareDisplay::ModeHeight);
    TSoftwareSurface* primary =
        FStore.Make<TSoftwareSurface>(*this, TSurfaceRole::Primary, width, height);
    TSoftwareSurface* back = nullptr;
    try {
        back = FStore.Make<TSoftwareSurface>(*this, TSurfaceRole::BackBuffer, width, height);
    } catch (...) {
        // The primary is in the store but not yet in FChildren, so nothing else would delete it
        // before the driver ends.
        FStore.Destroy(primary);
        throw;
    }
    TSoftwareSurface::LinkChain(*primary, *back);
    Adopt(primary);
    Adopt(back);
    // While this is set, a second chain and a move to another window are refused; PrimaryEnded
    // clears it.
    FPrimary = primary;
    *surface = primary;
    return DD_OK;
}

HRESULT TSoftwareDirectDraw::CreatePicture(const DDSURFACEDESC& desc,
                                           IDirectDrawSurface** surface) {
    const DWORD size = DDSD_WIDTH | DDSD_HEIGHT;
    if ((desc.dwFlags & size) != size) return DDERR_INVALIDPARAMS;
    // The limit keeps the casts to int32_t exact. Even 16384 x 16384 pixels at 3 bytes each come
    // to 805306368 bytes, which fits a signed 32-bit number.
    if (desc.dwWidth == 0 || desc.dwHeight == 0 || desc.dwWidth > SoftwareDisplay::MaxSurfaceSide ||
        desc.dwHeight > SoftwareDisplay::MaxSurfaceSide)
        return DDERR_INVALIDPARAMS;
    if (desc.dwFlags & DDSD_PIXELFORMAT) {
        // Only the display's own format exists here.
        const DDPIXELFORMAT& format = desc.ddpfPixelFormat;
        if (!(format.dwFlags & DDPF_RGB) ||
            format.dwRGBBitCount != SoftwareDisplay::ModeBitsPerPixel)
            return DDERR_INVALIDPIXELFORMAT;
    }
    TSoftwareSurface* picture = FStore.Make<TSoftwareSurface>(
        *this, TSurfaceRole::Picture, int32_t(desc.dwWidth), int32_t(desc.dwHeight));
    Adopt(picture);
    *surface = picture;
    return DD_OK;
}

HRESULT TSoftwareDirectDraw::GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) {
    if (FDead) return DDERR_GENERIC;
    if (!driverCaps && !emulationCaps) return DDERR_INVALIDPARAMS;
    // Both records are checked before either is written, so one wrong dwSize leaves both
    // untouched.
    for (DDCAPS* caps : {driverCaps, emulationCaps}) {
        if (caps && caps->dwSize != DDCAPS_SIZE) return DDERR_INVALIDPARAMS;
    }
    for (DDCAPS* caps : {driverCaps, emulationCaps}) {
        if (!caps) continue;
        *caps = DDCAPS{};
        // The reset cleared dwSize too, so it is put back for the caller; fields not set here,
        // such as the video memory sizes, read 0.
        caps->dwSize = DDCAPS_SIZE;
        caps->dwCaps = DDCAPS_BLT | DDCAPS_COLORKEY;
        // The ramp is applied to each presented frame, so every chain has gamma.
        caps->dwCaps2 = DDCAPS2_PRIMARYGAMMA;
        caps->dwCKeyCaps = DDCKEYCAPS_SRCBLT;
    }
    return DD_OK;
}
