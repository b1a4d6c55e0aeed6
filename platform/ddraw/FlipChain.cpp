// The flip chain's own operations: the attached back buffer, the flip that hands each new
// front buffer to the presenter, the gamma control, and the chain's end.

#include "ddraw/GammaControl.h"
#include "ddraw/SoftwareDirectDraw.h"
#include "ddraw/SoftwareSurface.h"

#include <cstring>
#include <utility>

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
    FDraws.Swap(FBack->FDraws);
    PixelsChanged();
    FBack->PixelsChanged();
    FillOpenLastColumn();
    // Drawn outside the logs lately: the pixels the back buffer now holds may not be those
    // its log says.
    const bool logsKnown = FDamage.WholeFlips == 0;
    FindChainDamage();
    // The next frame's drawing starts here, over the pixels of the frame its log tells.
    FBack->FHeld.Swap(FBack->FDraws);
    if (!logsKnown) FBack->FHeld.Clear();
    FBack->FDraws.Clear();
    if (FBack->FStale.Height() != FHeight || FBack->FStale.Width() != FWidth)
        FBack->FStale.Reset(FWidth, FHeight);
    const TFrameView frame{FPixels.data(), FWidth, FHeight, FPitch, &FDamage.Rects};
    if (!FOwner->Presenter()->Present(frame, FRampSet ? &FRamp : nullptr)) {
        SetLost(true);
        return DDERR_SURFACELOST;
    }
    return DD_OK;
}

void TSoftwareSurface::FillOpenLastColumn() {
    // The sprites stop short of the screen's last column, so below the sky the sea leaves it
    // to what the buffer held: where the column beside it was drawn later than the last
    // column itself, the last column shows it instead, and moves with the sea.
    if (FDamage.Recheck.Height() != FHeight || FDamage.Recheck.Width() != FWidth)
        FDamage.Recheck.Reset(FWidth, FHeight);
    if (FWidth < 2) return;
    const int32_t last = FWidth - 1;
    std::vector<bool>& filled = FDamage.LastColumnFilled;
    filled.resize(size_t(FHeight), false);
    FDraws.DrawsReaching(last, FDamage.ReachingLast);
    FDraws.DrawsReaching(last - 1, FDamage.ReachingBeside);
    for (int32_t y = 0; y < FHeight; ++y) {
        const bool fill = FDraws.LastDrawAt(last, y, FDamage.ReachingLast) <
                          FDraws.LastDrawAt(last - 1, y, FDamage.ReachingBeside);
        // The draws alone do not tell what a pixel filled now or in the frame before became:
        // those are compared below with the frame before.
        if (fill || filled[size_t(y)]) FDamage.Recheck.Add(y, last, FWidth);
        filled[size_t(y)] = fill;
        if (!fill) continue;
        uint8_t* pixel = PixelAt(last, y);
        pixel[0] = pixel[-3];
        pixel[1] = pixel[-2];
        pixel[2] = pixel[-1];
    }
}

void TSoftwareSurface::FindChainDamage() {
    // The front buffer holds the new frame, the back buffer the frame shown before it, each
    // with the log of its drawing; the damage of the two frames before is kept.
    TChainDamage& damage = FDamage;
    damage.Next.Reset(FWidth, FHeight);
    if (damage.Last.Height() != FHeight || damage.Last.Width() != FWidth) {
        damage.Last.Reset(FWidth, FHeight);
        damage.Older.Reset(FWidth, FHeight);
        damage.WholeFlips = 2;
    }
    if (damage.WholeFlips > 0) {
        --damage.WholeFlips;
        damage.Next.SetWhole();
    } else {
        FindDamage(FDraws, FBack->FDraws, damage.Older, damage.Next, damage.Recheck);
        // What only a comparison can tell: compared pixel by pixel, the runs that differ count.
        for (int32_t y = 0; y < FHeight; ++y) {
            const uint8_t* now = PixelAt(0, y);
            const uint8_t* before = FBack->PixelAt(0, y);
            for (const TColumnSpan& span : damage.Recheck.Row(y)) {
                for (int32_t x = span.Left; x < span.Right;) {
                    if (std::memcmp(now + x * 3, before + x * 3, 3) == 0) {
                        ++x;
                        continue;
                    }
                    const int32_t start = x;
                    while (x < span.Right && std::memcmp(now + x * 3, before + x * 3, 3) != 0) ++x;
                    damage.Next.Add(y, start, x);
                }
            }
        }
    }
    damage.Recheck.Reset(FWidth, FHeight);
    std::swap(damage.Older, damage.Last);
    std::swap(damage.Last, damage.Next);
    damage.Last.Rectangles(damage.Rects);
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
