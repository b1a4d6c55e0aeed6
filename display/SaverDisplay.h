#pragma once
// The saver window's display: the DirectDraw object, the flip chain, the five picture
// surfaces and the operations that copy into the back buffer and flip it. The scene owns
// it; the saver window is its host (the window handle and the orderly end).

#include "ddraw/ComPtr.h"
#include "ddraw/DDraw.h"
#include "display/SaverHost.h"

#include <utility>
#include <vector>

class TGraphic;
class TPicture;

// A state the display keeps answering "busy" (or, for the flip, anything but success or
// lost) is given up after this many answers in a row: the retries are immediate, so an
// unbounded loop would hang the saver on a display that never clears.
constexpr int BusyRetryLimit = 1000;
// A copy that keeps finding a surface lost right after restoring it is given up after this
// many recoveries, so it never repeats without end.
constexpr int LostRecoveryLimit = 3;

// BlitSprite's horizontal cut: what is copied of frame `frame` of a vertical strip when the
// sprite's top-left lands at x. The limit is column 799: the sprite never reaches the
// screen's last column. Draw is false when nothing is to be attempted.
struct TSpriteClip {
    bool Draw = false;
    int32_t X = 0; // destination x
    RECT Source;   // in the strip's pixels; rows are not cut
};
TSpriteClip ClipSprite(int32_t frame, int32_t frameHeight, int32_t x, int32_t width,
                       int32_t height);

// The field a picture load fills: FSkySurface, FSeaSurface, FStoneSurface, FGullSurface or
// FSmallGullSurface.
enum class TPictureSlot { Sky, Sea, Stone, Gull, SmallGull };

class TSaverDisplay {
public:
    TSaverDisplay(IDisplayDriver& driver, ISaverHost& host) : FDisplayDriver(driver), FHost(host) {}
    TSaverDisplay(const TSaverDisplay&) = delete;
    TSaverDisplay& operator=(const TSaverDisplay&) = delete;
    // Releases whatever is still held (normally nothing: every way out runs the shutdown).
    ~TSaverDisplay();

    bool InitDisplay();
    // Makes the primary with its back buffer. Refuses (DDERR_PRIMARYSURFACEALREADYEXISTS)
    // while a chain is held, so it can never leak one or make a second primary.
    HRESULT CreateFlipChain();
    void BlitImage(IDirectDrawSurface* surface, DWORD flags, int32_t x, int32_t y, int32_t width,
                   int32_t height);
    void BlitSprite(int32_t frame, int32_t frameHeight, IDirectDrawSurface* surface, DWORD flags,
                    int32_t x, int32_t y, int32_t width, int32_t height);
    void FlipFrame();
    // Copies the picture into both buffers of the flip chain, once, before the first frame.
    // The frames never draw the screen's last column below the sky (sprites stop short of
    // it) nor the rocks' see-through pixels below the sea; seeded with the still of the
    // whole scene, those show the scene beside them instead of black. Best effort: a copy
    // refused here leaves that buffer as it was, and a lost chain is found by the first tick.
    void FillFlipChain(IDirectDrawSurface* picture);

    // Makes a surface of the picture's size into the slot's field and draws the picture into
    // it; true when both happened. The surface goes into the field as soon as it is made, so
    // that one whose picture could not be drawn (a false result, or an exception raised by
    // the drawing) stays until the shutdown releases it in its place in the order.
    // The picture must outlive its surface, as the form's images do: a surface whose memory
    // the display takes away is drawn again from it (decoded again), not from a kept copy.
    [[nodiscard]] bool LoadJpegSurface(TPictureSlot slot, TPicture& picture);
    [[nodiscard]] bool LoadBitmapSurface(TPictureSlot slot, TPicture& picture);

    // Step 1 of the shutdown: releases FPrimary, FSkySurface, FSeaSurface, FStoneSurface,
    // FGammaControl and FDirectDraw in that order, each only if set. FBackBuffer,
    // FGullSurface and FSmallGullSurface end with them and are let go without a release.
    void ReleaseDisplayObjects();

    // The primary's gamma control into FGammaControl; the result is not examined, an empty
    // control makes every ramp a no-op.
    void FetchGammaControl();

    // The scene pictures made elsewhere (tests and benchmarks that make their own).
    void SetSkySurface(TComPtr<IDirectDrawSurface> surface) { FSkySurface = std::move(surface); }
    void SetSeaSurface(TComPtr<IDirectDrawSurface> surface) { FSeaSurface = std::move(surface); }
    void SetStoneSurface(TComPtr<IDirectDrawSurface> surface) {
        FStoneSurface = std::move(surface);
    }
    void SetGullSurface(TComPtr<IDirectDrawSurface> surface) { FGullSurface = std::move(surface); }
    void SetSmallGullSurface(TComPtr<IDirectDrawSurface> surface) {
        FSmallGullSurface = std::move(surface);
    }

    // The objects, for the frame tick, the gamma pulse and the shutdown; empty when not made
    // or already released.
    IDirectDraw* DirectDraw() const { return FDirectDraw.Get(); }
    IDirectDrawSurface* Primary() const { return FPrimary.Get(); }
    IDirectDrawSurface* BackBuffer() const { return FBackBuffer.Get(); }
    IDirectDrawSurface* SkySurface() const { return FSkySurface.Get(); }
    IDirectDrawSurface* SeaSurface() const { return FSeaSurface.Get(); }
    IDirectDrawSurface* StoneSurface() const { return FStoneSurface.Get(); }
    IDirectDrawSurface* GullSurface() const { return FGullSurface.Get(); }
    IDirectDrawSurface* SmallGullSurface() const { return FSmallGullSurface.Get(); }
    IDirectDrawGammaControl* GammaControl() const { return FGammaControl.Get(); }

private:
    IDisplayDriver& FDisplayDriver;
    ISaverHost& FHost;
    TComPtr<IDirectDraw> FDirectDraw;
    TComPtr<IDirectDrawSurface> FPrimary;
    TComPtr<IDirectDrawSurface> FBackBuffer;
    TComPtr<IDirectDrawSurface> FSkySurface;
    TComPtr<IDirectDrawSurface> FSeaSurface;
    TComPtr<IDirectDrawSurface> FStoneSurface;
    TComPtr<IDirectDrawSurface> FGullSurface;
    TComPtr<IDirectDrawSurface> FSmallGullSurface;
    TComPtr<IDirectDrawGammaControl> FGammaControl;

    // Where a picture surface's content comes from, to draw it again should the display
    // take the surface's memory away (rare: decoding again then costs less than keeping a
    // decoded copy of every picture for the whole run).
    struct TPictureSource {
        IDirectDrawSurface* Surface;
        TPicture* Picture;
        bool Jpeg;
    };

    TComPtr<IDirectDrawSurface>& Field(TPictureSlot slot);
    bool MakePictureSurface(TPictureSlot slot, TGraphic& graphic, TPicture& picture, bool jpeg);
    void CopyToBackBuffer(IDirectDrawSurface* surface, DWORD flags, int32_t x, int32_t y,
                          const RECT& source, bool restoreBackBuffer);
    bool RecoverLostCopy(IDirectDrawSurface* surface, bool restoreBackBuffer);
    bool RedrawPicture(IDirectDrawSurface* surface);

    std::vector<TPictureSource> FPictureSources;
};

// The surface's own pixel value for colour (or for its top-left pixel with CLR_INVALID);
// CLR_INVALID when the surface cannot be locked.
DWORD MatchSurfaceColor(IDirectDrawSurface* surface, COLORREF color);
HRESULT SetSurfaceColorKey(IDirectDrawSurface* surface, COLORREF color);
