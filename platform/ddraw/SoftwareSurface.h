#pragma once
// One surface of the software display: a block of 24-bit pixels in CPU memory, either an
// off-screen picture or one of the two buffers of the flip chain.

#include "ddraw/SoftwareDisplay.h"
#include "ddraw/SoftwareObjects.h"
#include "ddraw/pixels/DrawLog.h"
#include "ddraw/pixels/FrameDamage.h"
#include "ddraw/pixels/PixelCopy.h"
#include "gdi/MemoryDC.h"

#include <cstdint>
#include <vector>

class TSoftwareDirectDraw;
class TSoftwareGammaControl;

enum class TSurfaceRole { Primary, BackBuffer, Picture };

class TSoftwareSurface final : public IDirectDrawSurface,
                               public TSoftwareObject,
                               public ISurfaceLoss {
public:
    TSoftwareSurface(TSoftwareDirectDraw& owner, TSurfaceRole role, int32_t width, int32_t height);
    // Makes back the one attached back buffer of primary.
    static void LinkChain(TSoftwareSurface& primary, TSoftwareSurface& back);

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface) override;
    HRESULT BltFast(int32_t x, int32_t y, IDirectDrawSurface* source, RECT* sourceRect,
                    DWORD flags) override;
    HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override;
    HRESULT GetFlipStatus(DWORD flags) override;
    HRESULT IsLost() override;
    HRESULT Restore() override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, void* event) override;
    HRESULT Unlock(void* rect) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override;

    void Kill() override;
    ULONG References() const override { return FRefs; }
    void LoseMemory() override;

    // The chain's gamma ramp, kept by the primary (identity until set).
    const DDGAMMARAMP& Ramp() const { return FRamp; }
    void SetRamp(const DDGAMMARAMP& ramp);
    // The gamma control ended with its DirectDraw object: the reference it held on this
    // primary is given back (without ending the chain; the DirectDraw object ends it).
    void GammaControlEnded();
    // The gamma control's final Release: it detaches before releasing its reference.
    void GammaControlReleased() { FGamma = nullptr; }
    TSoftwareDirectDraw* Owner() const { return FOwner; }

private:
    bool InChain() const { return FRole != TSurfaceRole::Picture; }
    bool Busy() const { return FLocked || FDCOut; }
    // Lost, or (for the chain) its output window gone, which loses the chain.
    bool CheckLost();
    bool OutputGone();
    void SetLost(bool lost);
    void Allocate();
    void EndChain();
    HRESULT GetGammaControl(IDirectDrawGammaControl** control);
    void Destroy();
    // Any way the pixels or the key may change makes the kept opaque spans stale, and the
    // pixels a new version.
    void PixelsChanged();
    // The primary of this buffer's chain (null for a picture or an ended chain).
    TSoftwareSurface* ChainHead();
    // Something drew into the front buffer, or into both: the next two frames are sent whole.
    void ChainDrawnOutsideTheLog();
    // At a flip, the new front buffer's damage against the frame shown before it.
    void FindChainDamage();
    // The last column's pixels drawn before their left neighbour show that neighbour.
    void FillOpenLastColumn();
    // The opaque spans of this keyed picture, worked out on first use after a change.
    const PixelCopy::TOpaqueSpans& OpaqueSpans();
    uint8_t* PixelAt(int32_t x, int32_t y) {
        return FPixels.data() + ptrdiff_t(y) * FPitch + ptrdiff_t(x) * 3;
    }

    TSoftwareDirectDraw* FOwner;
    TObjectStore* FStore;
    TSurfaceRole FRole;
    ULONG FRefs;
    bool FDead = false;
    bool FLost = false;
    bool FLocked = false;
    bool FDCOut = false;
    int32_t FWidth;
    int32_t FHeight;
    int32_t FPitch;
    std::vector<uint8_t> FPixels;
    bool FHasKey = false;
    DDCOLORKEY FKey;
    PixelCopy::TOpaqueSpans FSpans;
    bool FSpansValid = false;
    uint64_t FContent = 0; // the version of the pixels, unique among all surfaces
    TMemoryDC FDC;
    // A chain buffer: what was drawn into it for the frame it holds.
    TDrawLog FDraws;
    // The back buffer: the log of the frame its pixels held when this frame's drawing began
    // (the frame before last), while nothing outside the logs has touched them since; empty
    // when that is not known. A copy that repeats one of its draws copies only the pixels
    // drawn over since (FStale, per row).
    TDrawLog FHeld;
    TFrameDamage FStale;
    // The primary's: the damage of the last two frames flipped, the scratch for the next,
    // and the rectangles handed with the frame.
    struct TChainDamage {
        TFrameDamage Last;
        TFrameDamage Older;
        TFrameDamage Next;
        TFrameDamage Recheck;
        std::vector<TChangedBand> Rects;
        std::vector<bool> LastColumnFilled;   // per row, at the last flip
        std::vector<uint32_t> ReachingLast;   // the draws that reach the last column,
        std::vector<uint32_t> ReachingBeside; // and the one beside it
        int WholeFlips = 2;                   // until both buffers have been drawn through the log
    };
    TChainDamage FDamage;
    // Flip chain: the primary knows its back buffer and gamma control, the back buffer its
    // primary. Cleared when either ends.
    TSoftwareSurface* FBack = nullptr;
    TSoftwareSurface* FFront = nullptr;
    TSoftwareGammaControl* FGamma = nullptr;
    DDGAMMARAMP FRamp;
    bool FRampSet = false;

    friend class TSoftwareGammaControl;
};
