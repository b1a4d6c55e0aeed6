#pragma once
// One full-screen window of the saver's own Wayland client on one output: a wl_surface as an
// xdg toplevel, full screen on that output; a viewport lets the compositor scale the picture to
// the output's real pixels.

#include "ddraw/pixels/FrameFit.h"
#include "wayland/WaylandWindow.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TWaylandClient;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;
struct wp_viewport;
struct zwp_keyboard_shortcuts_inhibitor_v1;

// How a surface of logical size (the compositor's configure) shows on an output: the buffer's
// size in pixels, the buffer scale, and whether a viewport shows the buffer at the logical
// size Destination.
struct TSurfaceScale {
    int32_t PixelWidth = 0;
    int32_t PixelHeight = 0;
    int32_t BufferScale = 1;
    bool Viewport = false;
    int32_t DestinationWidth = 0;
    int32_t DestinationHeight = 0;
    bool operator==(const TSurfaceScale&) const = default;
};
// Without a viewport, the buffer is drawn for the output's real pixels: the integer scale
// times the logical size, or at a fractional scale (where no whole buffer scale meets the
// real pixels) the mode's pixels shrunk to the logical size by a viewport.
TSurfaceScale ScaleForOutput(int32_t logicalWidth, int32_t logicalHeight, int32_t outputScale,
                             int32_t modeWidth, int32_t modeHeight, bool viewporter);
// With a viewport the compositor scales: the buffer holds the picture at its own size and
// the viewport shows it at the whole logical size (letterboxed: a buffer of the surface's
// shape with the picture centred and the bars in it; fill: only the part of the picture left
// in view, which the presenter then cuts the same way one to one). Cheaper in all than
// scaling on the CPU, at every output size and scale (bench/saver-wayland.sh). 0 x 0 when
// either size is not known.
TSurfaceScale ScaleForPicture(int32_t logicalWidth, int32_t logicalHeight, int32_t pictureWidth,
                              int32_t pictureHeight, TFrameFitMode fit);

// Tells the surface (and its viewport, where there is one) wanted's buffer scale and
// destination for the next commit, where they differ from what it was last told (applied).
void ApplySurfaceScale(wl_surface* surface, wp_viewport* viewport, const TSurfaceScale& wanted,
                       TSurfaceScale& applied);
// Holds the keyboard for the surface through the compositor's shortcuts inhibitor while hold
// is true (where the compositor and a seat offer one); lets it go when not.
void HoldKeyboardOn(TWaylandClient& client, wl_surface* surface, bool hold,
                    zwp_keyboard_shortcuts_inhibitor_v1*& inhibitor);

// Whether a full-screen toplevel still has its full screen, from the states of its
// configures: once it had it, a configure without it means another client took it (the
// window is then hidden or tiled, and the keys go elsewhere), so it asks again; not held
// again for GiveUpMs from that loss, it gives up. A client that takes it back within
// InsistMs of its coming back insists on it (as the saver does): asking again would only
// start a fight in which both and the compositor are busy at every turn and neither gives
// up, so it is left to that client, and the watch gives up in its time.
class TFullScreenWatch {
public:
    static constexpr uint64_t GiveUpMs = 3000;
    static constexpr uint64_t InsistMs = 1000;
    // A configure came; true when the window must ask for full screen again. A compositor
    // that never says full screen is left alone.
    bool Configured(bool fullScreen, uint64_t nowMs);
    bool GivenUp(uint64_t nowMs) const { return !FHeld && FLostAt && nowMs - *FLostAt >= GiveUpMs; }

private:
    bool FSeen = false;              // a configure said full screen once
    bool FHeld = false;              // the last configure said full screen
    uint64_t FHeldSince = 0;         // since when (while held)
    std::optional<uint64_t> FLostAt; // the loss the window last asked back after
    bool FLeftToAnother = false;     // since then another client insists on it
};

class TWaylandOutputWindow final : public IWaylandWindow {
public:
    // Null when the output is gone or the surface cannot be made.
    static std::unique_ptr<TWaylandOutputWindow> Create(TWaylandClient& client, uint32_t outputName,
                                                        const std::string& title);
    ~TWaylandOutputWindow() override;
    TWaylandOutputWindow(const TWaylandOutputWindow&) = delete;
    TWaylandOutputWindow& operator=(const TWaylandOutputWindow&) = delete;

    wl_surface* Surface() const override { return FSurface; }
    // A number of this process's own that stands for the window as its handle.
    uint32_t Id() const override { return FId; }
    // The global name of the output it is full screen on.
    uint32_t OutputName() const override { return FOutputName; }
    // The size its buffers must have now for a picture of that size and fit, in pixels; 0x0
    // until the compositor configured it. Sets the buffer scale or viewport to match, for the
    // next commit.
    void PixelSize(int pictureWidth, int pictureHeight, TFrameFitMode fit, int& width,
                   int& height) override;
    // The compositor asked it to close, or kept its full screen from it (TFullScreenWatch):
    // hidden, the saver would still hold the one-saver claim and keep every later saver from
    // covering the screen; ending leaves the session to one that can.
    bool Closed() const override;
    // A picture was committed since the last configure: the window is on screen.
    bool Shown() const override { return FShown; }
    void NoteShown() override { FShown = FConfigured; }
    // An unmapped window is mapped again with its next buffer.
    void Hide() override;
    // While it has the focus, every key comes to it, the compositor's shortcuts too (the
    // nearest a Wayland client comes to a keyboard grab); nothing where not offered.
    void HoldKeyboard(bool hold) override;
    void SetTitle(const std::string& title) override;

private:
    TWaylandOutputWindow() = default;
    static void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial);
    static void ToplevelConfigure(void* data, xdg_toplevel* toplevel, int32_t width, int32_t height,
                                  struct wl_array* states);
    static void ToplevelClose(void* data, xdg_toplevel* toplevel);

    TWaylandClient* FClient = nullptr;
    uint32_t FOutputName = 0;
    uint32_t FId = 0;
    wl_surface* FSurface = nullptr;
    xdg_surface* FXdgSurface = nullptr;
    xdg_toplevel* FToplevel = nullptr;
    wp_viewport* FViewport = nullptr;
    zwp_keyboard_shortcuts_inhibitor_v1* FKeyboardHold = nullptr;
    int32_t FLogicalWidth = 0;  // from the last configure
    int32_t FLogicalHeight = 0; // (0: the compositor leaves it to us)
    bool FConfigured = false;
    bool FClosed = false;
    bool FShown = false;
    TFullScreenWatch FFullScreen;
    TSurfaceScale FApplied; // what the surface was last told
};
