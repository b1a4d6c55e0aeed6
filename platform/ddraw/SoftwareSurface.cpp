/*
 * Holds a surface's life and state: its reference count, its pixel block, the loss and return of
 * its memory, and the two ways to lend out its pixels. Lock and GetDC lend them, and until Unlock
 * or ReleaseDC the surface is busy and refuses other work on its pixels. Writes to a chain buffer
 * are also noted, in the back buffer's draw log or through ChainDrawnOutsideTheLog, because Flip
 * works out from these what changed on screen. Being lost can be undone by Restore and is shared
 * by both chain buffers; being dead is final.
 */
#include "ddraw/SoftwareSurface.h"

#include "ddraw/GammaControl.h"
#include "ddraw/SoftwareDirectDraw.h"

#include <algorithm>

namespace {

// Bytes kept after the last row, so a 32-bit read at any pixel stays inside the block.
constexpr size_t Slack = 4;

// Versions of pixels, never handed out twice in the process: a surface made where an ended
// one was cannot pass for it.
uint64_t NewContentVersion() {
    // Counting starts at 1, so 0 is never a version.
    static uint64_t last = 0;
    return ++last;
}

} // namespace

void TSoftwareSurface::PixelsChanged() {
    FSpansValid = false;
    // BltFast logs a picture's version with each copy from it, so copies made before and after a
    // change cannot be taken for the same draw.
    FContent = NewContentVersion();
}

TSoftwareSurface* TSoftwareSurface::ChainHead() {
    if (FRole == TSurfaceRole::Primary) return this;
    if (FRole == TSurfaceRole::BackBuffer) return FFront;
    return nullptr;
}

void TSoftwareSurface::ChainDrawnOutsideTheLog() {
    TSoftwareSurface* head = ChainHead();
    if (!head) return;
    // FindChainDamage takes one off per flip and marks the frame whole while any was left: 2, 1,
    // 0, so the third flip is the first to rely on the logs again.
    head->FDamage.WholeFlips = 2;
    // BltFast uses this log to skip pixels the buffer already holds; after an unlogged write it
    // could skip too much.
    if (head->FBack) head->FBack->FHeld.Clear();
}

// Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes and a pitch of 16, while
// 800 gives exactly 2400.
TSoftwareSurface::TSoftwareSurface(TSoftwareDirectDraw& owner, TSurfaceRole role, int32_t width,
                                   int32_t height)
    : FOwner(&owner), FStore(&owner.Store()), FRole(role),
      FRefs(role == TSurfaceRole::BackBuffer ? 0 : 1), // the back buffer is the chain's own
      FWidth(width), FHeight(height), FPitch((width * 3 + 3) & ~3), FContent(NewContentVersion()) {
    Allocate();
    for (int i = 0; i < 256; ++i) {
        // Times 257 repeats the byte in both halves of the word, so 0 stays 0 and 255 becomes
        // 65535: the full range, evenly spaced.
        const auto level = WORD(i * 257);
        FRamp.red[i] = FRamp.green[i] = FRamp.blue[i] = level;
    }
}

void TSoftwareSurface::Allocate() { FPixels.assign(size_t(FPitch) * size_t(FHeight) + Slack, 0); }

HRESULT TSoftwareSurface::QueryInterface(const GUID& iid, void** object) {
    if (!object) return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (FDead) return DDERR_SURFACELOST;
    // GetGammaControl makes the control on the first request and later adds a reference to the
    // same one.
    if (iid == IID_IDirectDrawGammaControl && FRole == TSurfaceRole::Primary)
        return GetGammaControl(reinterpret_cast<IDirectDrawGammaControl**>(object));
    return E_NOINTERFACE;
}

ULONG TSoftwareSurface::AddRef() { return ++FRefs; }

ULONG TSoftwareSurface::Release() {
    // A back buffer starts at 0 references, so a surplus Release must not wrap the unsigned count.
    if (FRefs == 0) return 0;
    if (--FRefs > 0) return FRefs;
    if (FDead) {
        Destroy();
    } else if (FRole == TSurfaceRole::Primary) {
        // EndChain deletes this surface, as Destroy does in the other branches; no member may be
        // touched afterwards.
        EndChain();
    } else if (FRole == TSurfaceRole::Picture) {
        FOwner->Forget(this);
        Destroy();
    }
    // A living back buffer stays: it belongs to its chain and ends with it.
    return 0;
}

void TSoftwareSurface::Destroy() {
    // FStore outlives Kill, which clears FOwner, so a dead surface can still be removed.
    TObjectStore& store = *FStore;
    store.Destroy(this); // this is gone from here on
}

void TSoftwareSurface::Kill() {
    FDead = true;
    FOwner = nullptr;
    // The context must let go of the pixels before the next line frees them, as a caller may still
    // hold it.
    FDC.Retarget(nullptr, 0, 0, 0);
    if (!FLocked) std::vector<uint8_t>().swap(FPixels); // a locked block stays for its holder
    if (FBack) FBack->FFront = nullptr;
    if (FFront) FFront->FBack = nullptr;
    // This lowers FRefs without destroying anything, so the count may now be 0 with the object
    // still in the store.
    if (FGamma) GammaControlEnded(); // its reference on this surface goes with it
    FBack = FFront = nullptr;
}

HRESULT TSoftwareSurface::GetFlipStatus(DWORD flags) {
    if (flags != DDGFS_CANFLIP) return DDERR_INVALIDPARAMS;
    if (!InChain()) return DDERR_NOTFLIPPABLE;
    // A dead buffer is caught here too: Kill cleared FOwner, so OutputGone holds.
    if (CheckLost()) return DDERR_SURFACELOST;
    IPresenter* presenter = FOwner ? FOwner->Presenter() : nullptr;
    // An unseen output is reported as a flip still under way, so a caller that polls for DD_OK
    // puts off its next frame.
    return presenter && !presenter->WantsFrame() ? DDERR_WASSTILLDRAWING : DD_OK;
}

bool TSoftwareSurface::OutputGone() {
    IPresenter* presenter = FOwner ? FOwner->Presenter() : nullptr;
    return !presenter || presenter->IsLost();
}

void TSoftwareSurface::SetLost(bool lost) {
    FLost = lost;
    if (FBack) FBack->FLost = lost;
    if (FFront) FFront->FLost = lost;
}

// Loss is only ever set here; Restore is what clears it. A picture does not depend on the window.
bool TSoftwareSurface::CheckLost() {
    if (InChain() && !FLost && OutputGone()) SetLost(true);
    return FLost;
}

void TSoftwareSurface::LoseMemory() {
    if (FDead) return;
    SetLost(true);
}

HRESULT TSoftwareSurface::IsLost() {
    if (FDead) return DDERR_SURFACELOST;
    return CheckLost() ? DDERR_SURFACELOST : DD_OK;
}

HRESULT TSoftwareSurface::Restore() {
    if (FDead) return DDERR_SURFACELOST;
    if (InChain() && OutputGone()) {
        SetLost(true);
        return DDERR_NOEXCLUSIVEMODE; // the window it showed on is gone for good
    }
    if (!FLost) return DD_OK;
    if (Busy()) return DDERR_SURFACEBUSY;
    // The memory comes back, its content does not.
    std::fill(FPixels.begin(), FPixels.end(), uint8_t(0));
    PixelsChanged();
    if (InChain()) ChainDrawnOutsideTheLog();
    // SetLost below clears the flag of both buffers, so both must be blanked now: a later Restore
    // on the partner would find nothing to do.
    TSoftwareSurface* other = FBack ? FBack : FFront;
    if (other) {
        std::fill(other->FPixels.begin(), other->FPixels.end(), uint8_t(0));
        other->PixelsChanged();
    }
    SetLost(false);
    return DD_OK;
}

HRESULT TSoftwareSurface::Lock(RECT* rect, DDSURFACEDESC* desc, DWORD, void*) {
    if (!desc || desc->dwSize != DDSURFACEDESC_SIZE) return DDERR_INVALIDPARAMS;
    if (FDead || FLost) return DDERR_SURFACELOST;
    if (Busy()) return DDERR_SURFACEBUSY;
    RECT area{0, 0, FWidth, FHeight};
    if (rect) {
        // Right and bottom are exclusive, so they may equal the width and height; an empty
        // rectangle is refused.
        if (rect->left < 0 || rect->top < 0 || rect->right > FWidth || rect->bottom > FHeight ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return DDERR_INVALIDRECT;
        area = *rect;
    }
    *desc = DDSURFACEDESC{};
    desc->dwSize = DDSURFACEDESC_SIZE;
    desc->dwFlags =
        DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_LPSURFACE;
    desc->dwWidth = DWORD(FWidth);
    desc->dwHeight = DWORD(FHeight);
    desc->lPitch = FPitch;
    // Only the pointer follows the rectangle; width, height and pitch stay the surface's. At left
    // 10, top 2 with a pitch of 2400 it lies 4830 bytes into the block.
    desc->lpSurface = PixelAt(area.left, area.top);
    if (FHasKey) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt = FKey;
    }
    DDPIXELFORMAT& format = desc->ddpfPixelFormat;
    format.dwSize = 32;
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = SoftwareDisplay::ModeBitsPerPixel;
    format.dwRBitMask = 0x00FF0000;
    format.dwGBitMask = 0x0000FF00;
    format.dwBBitMask = 0x000000FF;
    switch (FRole) {
    case TSurfaceRole::Primary:
        desc->ddsCaps.dwCaps =
            DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        break;
    case TSurfaceRole::BackBuffer:
        desc->ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        break;
    case TSurfaceRole::Picture: desc->ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN; break;
    }
    FLocked = true;
    PixelsChanged(); // the holder may write anything until it unlocks
    // What the holder writes cannot be seen, so the log takes everything from the rectangle's
    // corner to the surface's far corner, matching the full size reported above.
    if (FRole == TSurfaceRole::BackBuffer)
        FDraws.AddUnknown(0, {area.left, area.top, FWidth, FHeight});
    else if (FRole == TSurfaceRole::Primary)
        ChainDrawnOutsideTheLog();
    return DD_OK;
}

HRESULT TSoftwareSurface::Unlock(void*) {
    if (FDead) {
        if (FLocked) std::vector<uint8_t>().swap(FPixels); // ended while locked: now it can go
        FLocked = false;
        return DDERR_SURFACELOST;
    }
    if (!FLocked) return DDERR_NOTLOCKED;
    FLocked = false;
    return DD_OK;
}

HRESULT TSoftwareSurface::GetDC(HDC* dc) {
    if (!dc) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (FDead || FLost) return DDERR_SURFACELOST;
    if (FDCOut) return DDERR_DCALREADYCREATED;
    if (FLocked) return DDERR_SURFACEBUSY;
    // The context draws straight into FPixels, so the block must stay put until ReleaseDC; Flip
    // and Restore refuse a busy surface.
    FDC = TMemoryDC(FPixels.data(), FWidth, FHeight, FPitch); // a fresh context each time
    FDCOut = true;
    // One new version covers the whole loan, since BltFast refuses a busy source and cannot log it
    // half drawn.
    PixelsChanged();
    *dc = &FDC;
    return DD_OK;
}

HRESULT TSoftwareSurface::ReleaseDC(HDC dc) {
    if (FDead) {
        FDCOut = false;
        return DDERR_SURFACELOST;
    }
    if (!FDCOut) return DDERR_NODC;
    if (dc != &FDC) return DDERR_INVALIDPARAMS;
    FDCOut = false;
    // Unlike Lock, a context knows where it drew, so logging waits until now and an untouched one
    // logs nothing.
    const RECT drawn = FDC.Drawn();
    if (drawn.left < drawn.right) {
        if (FRole == TSurfaceRole::BackBuffer)
            FDraws.AddUnknown(FDC.DrawingDigest(),
                              {drawn.left, drawn.top, drawn.right, drawn.bottom});
        else if (FRole == TSurfaceRole::Primary)
            ChainDrawnOutsideTheLog();
    }
    FDC.Retarget(nullptr, 0, 0, 0); // a context kept past its release draws nothing
    return DD_OK;
}

HRESULT TSoftwareSurface::SetColorKey(DWORD flags, DDCOLORKEY* key) {
    if (FDead) return DDERR_SURFACELOST;
    if (flags != DDCKEY_SRCBLT) return DDERR_INVALIDPARAMS; // the one key the copies use
    // A null key removes the key, and BltFast then copies opaquely even when asked for a keyed
    // copy.
    FHasKey = key != nullptr;
    FKey = key ? *key : DDCOLORKEY{};
    // The pixels are the same, but a keyed copy of them now writes others, so spans and version
    // must both be renewed.
    PixelsChanged();
    return DD_OK;
}

// Callers check FHasKey first. The result refers to the member itself, so it holds only until the
// spans are next rebuilt.
const PixelCopy::TOpaqueSpans& TSoftwareSurface::OpaqueSpans() {
    if (!FSpansValid) {
        FSpans = PixelCopy::FindOpaqueSpans(FPixels.data(), FPitch, FWidth, FHeight,
                                            FKey.dwColorSpaceLowValue);
        FSpansValid = true;
    }
    return FSpans;
}
