#pragma once
// Shows each flipped frame in SDL windows, one per monitor: the frame scaled to fit each
// window (aspect kept, black bars; see FrameFit.h for the filter). With a GPU, through one
// streaming texture per window; without one (a virtual X server, a machine with no GL
// driver) SDL's "accelerated" renderer is a software rasterizer costing far more than the
// scene itself, so the frame is then written straight into the window's own surface, which
// X11 shows through shared memory; there only the parts that changed since the last frame
// are converted (and scaled, FrameScale.h) and sent (FrameChanges.h). The gamma ramp is applied
// here, on the CPU while the frame is converted: the display's own ramp is never touched, so
// nothing is left dimmed should the program end abruptly. Presenting does not wait for the vertical
// blank: the 50 ms frame timer paces the frames, and waiting on each window in turn would add up
// with several monitors.
//
// The windows belong to the caller (the saver window), which must destroy this presenter
// before destroying them (SDL2 cannot free a renderer once its window is gone) and call
// MarkLost() when SDL reports one of them closed.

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

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;
class IPresentTarget;
class TXImageSurface;

// How the frames reach the windows; chosen once, before the first frame, because SDL2 does
// not let one window have both a renderer and a window surface.
enum class TSdlPresentPath {
    Automatic,     // the window surface unless a GPU renders GL
    Renderer,      // an SDL renderer and texture per window
    WindowSurface, // the window's own surface, written on the CPU
};

class TSdlPresenter final : public IPresenter {
public:
    // Per window, a renderer (accelerated where possible, else software) or its window
    // surface, as path says. Null, with error set, when a window cannot get either. SDL's
    // video subsystem must be running.
    static std::unique_ptr<TSdlPresenter> Create(const std::vector<SDL_Window*>& windows,
                                                 std::string& error,
                                                 TSdlPresentPath path = TSdlPresentPath::Automatic);
    // On targets of a window system's own (PresentTarget.h), drawn on the CPU; SDL's video
    // subsystem is not needed. Null, with error set, when there is none.
    static std::unique_ptr<TSdlPresenter>
    CreateOnTargets(std::vector<std::unique_ptr<IPresentTarget>> targets, std::string& error);
    // Onto surfaces in memory that the caller owns and reads (tests, benchmarks): drawn as a
    // window surface is; what is sent of each is copied onto its screen, where one is given
    // (of the same size and format), as a window would show it. No SDL video is needed.
    static std::unique_ptr<TSdlPresenter>
    CreateOnMemory(const std::vector<SDL_Surface*>& surfaces,
                   const std::vector<SDL_Surface*>& screens = {});
    // True when the GL that SDL's accelerated renderer would use runs on a GPU rather than
    // in a software rasterizer (llvmpipe, softpipe, swrast); false as well when there is no
    // GL or SDL_RENDER_DRIVER asks for the software renderer. Where the machine has no GPU
    // device (HasGpuDevice on /dev) the answer is known without GL, which is then never
    // loaded; otherwise GlRendererIsHardware asks GL.
    static bool GpuRendersGl();
    // Makes a GL context on a hidden window and asks for its renderer's name: true unless
    // it names a software rasterizer or there is no GL. Loads the GL driver into the process.
    static bool GlRendererIsHardware();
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
    // True once MarkLost was called or one of the windows no longer exists.
    bool IsLost() override;
    // False while no target wants a frame; SDL's windows always do (the window's visibility
    // is the form's to know).
    bool WantsFrame() override;
    void MarkLost() { FLost = true; }
    // Pixels sent to the window surfaces so far (each rectangle's area, a whole surface's).
    int64_t PixelsSent() const { return FPixelsSent; }
    // The windows' content was damaged (exposed): the next frame is sent whole.
    void RedrawWhole() {
        for (TOutput& output : FOutputs) output.SurfaceCurrent = false;
    }

private:
    struct TOutput {
        SDL_Window* Window = nullptr;
        uint32_t WindowId = 0;
        SDL_Renderer* Renderer = nullptr;
        bool OwnsRenderer = true;
        SDL_Texture* Texture = nullptr;
        int32_t TextureWidth = 0;
        int32_t TextureHeight = 0;
        int ScaleMode = -1;
        bool UsesSurface = false; // the window surface instead of Renderer
        // A surface in memory instead of a window's (CreateOnMemory).
        SDL_Surface* Memory = nullptr;
        SDL_Surface* MemoryScreen = nullptr;
        // Buffers of the window system's own, standing in for a window surface SDL lacks.
        std::unique_ptr<IPresentTarget> Target;
        // On an X11 visual SDL2 has no window surface for, an image of our own.
        std::unique_ptr<TXImageSurface> XImage;
        // The window surface last drawn on, to know when it is new and needs its bars.
        SDL_Surface* Surface = nullptr;
        int32_t SurfaceWidth = 0;
        int32_t SurfaceHeight = 0;
        // The surface shows the frame before this one, so that the changes suffice.
        bool SurfaceCurrent = false;
        // The mapping onto this window when it shows the frame scaled.
        TFrameScaler Scaler;
        // The window pixels drawn for a frame, to send each of them once.
        TFrameDamage Sent;
    };

    TSdlPresenter() = default;
    bool AddOutput(SDL_Window* window, std::string& error);
    void ReleaseOutputs();
    bool WindowGone(const TOutput& output) const;
    bool ShowOn(TOutput& output, int32_t width, int32_t height);
    bool ShowOnSurface(TOutput& output, const TFrameView& frame);
    // The window surface to draw in, and the sending of the parts drawn (none: all of it).
    static SDL_Surface* SurfaceOf(TOutput& output);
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
    // What changed since the last frame, for the outputs drawn on their window surface.
    TFrameChanges FChanges;
    const std::vector<TChangedBand>* FBands = nullptr;
    int64_t FPixelsSent = 0;
    std::vector<TChangedBand> FSentBands;
    bool FLost = false;
    TSdlPresentPath FPath = TSdlPresentPath::Renderer;
    TFrameFitMode FFitMode = TFrameFitMode::Letterbox;
};
