#pragma once
// One full-screen window of the saver's own Wayland client on one output: a wl_surface as an
// xdg toplevel, full screen on that output; a viewport lets the compositor scale the picture to
// the output's real pixels.

#include "ddraw/pixels/FrameFit.h"
#include "wayland/WaylandWindow.h"

#include <cstdint>
#include <memory>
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
// the viewport shows it at the logical size it takes there (letterboxed: a surface smaller
// than the output, which the compositor centres on black; fill: the whole surface, the buffer
// holding only the part of the picture left in view, which the presenter then cuts the same
// way one to one). Cheaper in all than scaling on the CPU, at every output size and scale
// (bench/saver-wayland.sh). 0 x 0 when either size is not known.
TSurfaceScale ScaleForPicture(int32_t logicalWidth, int32_t logicalHeight, int32_t pictureWidth,
                              int32_t pictureHeight, TFrameFitMode fit);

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
    // The size its buffers must have now for a picture of that size and fit, in pixels; 0x0
    // until the compositor configured it. Sets the buffer scale or viewport to match, for the
    // next commit.
    void PixelSize(int pictureWidth, int pictureHeight, TFrameFitMode fit, int& width,
                   int& height) override;
    // Full screen, a smaller surface is centred by the compositor with black around it: the
    // multiple its buffer's sides must keep for that, or 0 for buffers of the whole output.
    // Only at scale 1: there the bars' memory is the saving that keeps the saver small; at a
    // higher scale a buffer of the whole output can go to the screen as it is, which costs
    // the compositor less than centring a smaller one (bench/saver-wayland.sh), and under a
    // viewport the viewport sets the size.
    int CropStep() const override {
        return FApplied.Viewport || FApplied.BufferScale > 1 ? 0 : FApplied.BufferScale;
    }
    // The compositor asked it to close.
    bool Closed() const override { return FClosed; }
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
    TSurfaceScale FApplied; // what the surface was last told
};
