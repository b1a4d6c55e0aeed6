// Composing a frame: the copies into the back buffer with their retry and recovery rules,
// and the flip that shows the finished frame.

#include "display/SaverDisplay.h"

#include <algorithm>

void TSaverDisplay::BlitImage(IDirectDrawSurface* surface, DWORD flags, int32_t x, int32_t y,
                              int32_t width, int32_t height) {
    CopyToBackBuffer(surface, flags, x, y, RECT{0, 0, width, height}, true);
}

void TSaverDisplay::BlitSprite(int32_t frame, int32_t frameHeight, IDirectDrawSurface* surface,
                               DWORD flags, int32_t x, int32_t y, int32_t width, int32_t height) {
    const TSpriteClip clip = ClipSprite(frame, frameHeight, x, width, height);
    if (!clip.Draw) return;
    CopyToBackBuffer(surface, flags, clip.X, y, clip.Source, false);
}

void TSaverDisplay::CopyToBackBuffer(IDirectDrawSurface* surface, DWORD flags, int32_t x, int32_t y,
                                     const RECT& source, bool restoreBackBuffer) {
    // After the shutdown nothing is left to copy to.
    if (!FPrimary || !FBackBuffer || !surface) return;
    int busyInARow = 0;
    int recoveries = 0;
    for (;;) {
        RECT rect = source;
        const HRESULT result = FBackBuffer->BltFast(x, y, surface, &rect, flags);
        if (result >= 0) return;
        if (result == DDERR_WASSTILLDRAWING) {
            if (++busyInARow >= BusyRetryLimit) return; // this picture is left out
            continue;
        }
        busyInARow = 0;
        if (result != DDERR_SURFACELOST) return; // refused: left out, nothing reported
        if (++recoveries > LostRecoveryLimit || !RecoverLostCopy(surface, restoreBackBuffer))
            return;
    }
}

bool TSaverDisplay::RecoverLostCopy(IDirectDrawSurface* surface, bool restoreBackBuffer) {
    // The chain is restored in place, never made anew: CreateFlipChain would have to give
    // up the chain (and the gamma control hanging on it) first, and only one primary can
    // exist at a time.
    if (FPrimary->Restore() < 0) return false;
    if (restoreBackBuffer && FBackBuffer->Restore() < 0) return false;
    // The picture may have lost its memory too; then it is restored and drawn again, or the
    // copy would keep failing.
    if (surface->IsLost() != DD_OK) {
        if (surface->Restore() < 0) return false;
        if (!RedrawPicture(surface)) return false;
    }
    return true;
}

void TSaverDisplay::FillFlipChain(IDirectDrawSurface* picture) {
    if (!FPrimary || !FBackBuffer || !picture) return;
    for (IDirectDrawSurface* buffer : {FBackBuffer.Get(), FPrimary.Get()}) {
        for (int busy = 0; busy < BusyRetryLimit; ++busy)
            if (buffer->BltFast(0, 0, picture, nullptr, DDBLTFAST_NOCOLORKEY) !=
                DDERR_WASSTILLDRAWING)
                break;
    }
}

void TSaverDisplay::FlipFrame() {
    if (!FPrimary) return;
    if (FPrimary->IsLost() != DD_OK) {
        FHost.ShutdownAndQuit();
        return;
    }
    for (int refused = 0;;) {
        const HRESULT result = FPrimary->Flip(nullptr, 0);
        if (result == DD_OK) return;
        // A display that never flips is treated as a lost one: every FlipFrame that returns
        // without ShutdownAndQuit has flipped exactly once, which the key handler's wait
        // for an even tick count relies on.
        if (result == DDERR_SURFACELOST || ++refused >= BusyRetryLimit) {
            FHost.ShutdownAndQuit();
            return;
        }
    }
}
