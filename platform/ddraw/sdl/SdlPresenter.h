#pragma once
// Shows each flipped frame on a window system's present targets (PresentTarget.h), one per
// monitor window: the frame fitted to each target's size (aspect kept, black bars, or filling
// it; see FrameFit.h for the filter), converted to 32-bit pixels on the CPU and, where the
// target is not of the frame's own size, scaled (FrameScale.h). Only the parts that changed
// since the last frame are converted and sent (FrameDamage.h, FrameChanges.h); the whole
// picture goes again after an exposure, a ramp change or a new surface. The gamma ramp is
// applied here, while the frame is converted: the display's own ramp is never touched, so
// nothing is left dimmed should the program end abruptly. Presenting does not wait for the
// vertical blank: the 50 ms frame timer paces the frames, and waiting on each window in turn
// would add up with several monitors.
//
// The targets belong to the presenter; the windows under them belong to the caller, which
// must destroy this presenter before destroying them (SDL2 cannot free a renderer once its
// window is gone) and call MarkLost() when the system reports one of them closed.

#include "ddraw/Presenter.h"
#include "ddraw/pixels/FrameChanges.h"
#include "ddraw/pixels/FrameDamage.h"
#include "ddraw/pixels/FrameFit.h"
#include "ddraw/pixels/FrameScale.h"
#include "ddraw/pixels/PixelConvert.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;
struct SDL_Rect;
class IPresentTarget;
class IStagedTarget;

// How the frames reach SDL's windows, where the window system draws through SDL
// (platform/x11/WindowTargets.h); chosen once, before the first frame, because SDL2 does not
// let one window have both a renderer and a window surface.
enum class TSdlPresentPath {
    Automatic,     // the window surface unless a GPU renders GL
    Renderer,      // an SDL renderer and texture per window
    WindowSurface, // the window's own surface, written on the CPU
};

class TSdlPresenter final : public IPresenter {
public:
    // On targets of a window system's own. Null, with error set, when there is none. path:
    // the way the targets were made, for a presenter of a later set of windows to take too.
    static std::unique_ptr<TSdlPresenter>
    CreateOnTargets(std::vector<std::unique_ptr<IPresentTarget>> targets, std::string& error,
                    TSdlPresentPath path = TSdlPresentPath::WindowSurface);
    // Onto surfaces in memory that the caller owns and reads (tests, benchmarks): drawn as a
    // window surface is; what is sent of each is copied onto its screen, where one is given
    // (of the same size and format), as a window would show it (MemoryTarget.h).
    // blockPixels: drawn block by block, blocks of at most that many pixels, as onto an X11
    // window's shared image (0: onto the surfaces as onto window surfaces).
    static std::unique_ptr<TSdlPresenter>
    CreateOnMemory(const std::vector<SDL_Surface*>& surfaces,
                   const std::vector<SDL_Surface*>& screens = {}, int32_t blockPixels = 0);
    ~TSdlPresenter() override;
    TSdlPresenter(const TSdlPresenter&) = delete;
    TSdlPresenter& operator=(const TSdlPresenter&) = delete;

    // The way chosen at Create: a presenter for a new set of windows takes the same one.
    TSdlPresentPath Path() const { return FPath; }

    // How the frame meets each window's shape (FrameFit.h); letterbox unless set.
    void SetFitMode(TFrameFitMode mode) {
        FFitMode = mode;
        RedrawWhole();
    }

    bool Present(const TFrameView& frame, const DDGAMMARAMP* ramp) override;
    // True once MarkLost was called or one of the targets is broken.
    bool IsLost() override;
    // False while no target wants a frame; a target that wants none is left out of a frame.
    bool WantsFrame() override;
    void MarkLost() { FLost = true; }
    // Pixels sent to the targets so far (each rectangle's area, a whole surface's).
    int64_t PixelsSent() const { return FPixelsSent; }
    // The windows' content was damaged (exposed): the next frame is sent whole.
    void RedrawWhole() {
        for (TOutput& output : FOutputs) output.SurfaceCurrent = false;
    }

private:
    struct TOutput {
        std::unique_ptr<IPresentTarget> Target;
        // The surface last drawn on, to know when it is new and needs its bars.
        SDL_Surface* Surface = nullptr;
        int32_t SurfaceWidth = 0;
        int32_t SurfaceHeight = 0;
        // The surface shows the frame before this one, so that the changes suffice.
        bool SurfaceCurrent = false;
        // The mapping onto this target when it shows the frame scaled.
        TFrameScaler Scaler;
        // The target pixels drawn for a frame, to send each of them once.
        TFrameDamage Sent;
    };

    TSdlPresenter() = default;
    bool ShowOnSurface(TOutput& output, const TFrameView& frame);
    bool ShowStaged(TOutput& output, IStagedTarget& staged, const TFrameView& frame);
    // One area of the picture as the window shows it, converted (and scaled) into blocks of
    // the target's and sent.
    bool DrawBlock(TOutput& output, IStagedTarget& staged, const TFrameView& part,
                   const TFrameFit& fit, const TChangedBand& area);
    // The bands of the part fit shows to draw this frame, from its corner: all of it when
    // whole. False when none is.
    bool BandsToDraw(const TFrameView& frame, const TFrameFit& fit, bool whole,
                     std::vector<TChangedBand>& bands);
    bool SendSurface(TOutput& output, const SDL_Rect* rects, int count);
    // The rectangles drawn, as rectangles that cover them and overlap nowhere.
    void SendOnce(TOutput& output, std::vector<SDL_Rect>& rects);
    // Takes the ramp for this frame; true when it maps any value otherwise than the last.
    bool PrepareRamp(const DDGAMMARAMP* ramp);
    // The frame as 0xFFRRGGBB pixels, ramp applied, into rows pitch bytes apart.
    void Convert(const TFrameView& frame, uint8_t* target, int32_t pitch) const;
    // The same for one band of the frame, into the rows of target that hold the whole frame.
    void ConvertBand(const TFrameView& frame, const TChangedBand& band, uint8_t* target,
                     int32_t pitch) const;
    void FillStaging(const TFrameView& frame);

    std::vector<TOutput> FOutputs;
    std::vector<uint32_t> FStaging; // the frame as 32-bit pixels, ramp applied
    bool FStagingFilled = false;    // FStaging holds the frame being presented
    PixelConvert::TLookup FLookup{};
    bool FRampIsIdentity = true;
    // What changed since the last frame, for frames handed without their changes.
    TFrameChanges FChanges;
    const std::vector<TChangedBand>* FBands = nullptr;
    int64_t FPixelsSent = 0;
    std::vector<TChangedBand> FSentBands;
    std::vector<TChangedBand>
        FDrawBands; // a target's bands to draw, its memory kept between frames
    bool FLost = false;
    TSdlPresentPath FPath = TSdlPresentPath::WindowSurface;
    TFrameFitMode FFitMode = TFrameFitMode::Letterbox;
};
