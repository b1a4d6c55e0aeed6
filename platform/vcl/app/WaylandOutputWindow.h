#pragma once
// One full-screen window of the saver's own Wayland client on one output: a wl_surface as an
// xdg toplevel, full screen on that output, its picture at the output's real pixels.

#include <cstdint>
#include <memory>
#include <string>

class TWaylandClient;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;
struct wp_viewport;
struct zwp_keyboard_shortcuts_inhibitor_v1;

// How a surface of logical size (the compositor's configure) shows on an output of that
// integer scale and current mode: the buffer's size in pixels, the buffer scale, and whether
// a viewport must shrink the buffer to the logical size (a fractional scale, where no whole
// buffer scale meets the real pixels).
struct TSurfaceScale {
    int32_t PixelWidth = 0;
    int32_t PixelHeight = 0;
    int32_t BufferScale = 1;
    bool Viewport = false;
    bool operator==(const TSurfaceScale&) const = default;
};
TSurfaceScale ScaleForOutput(int32_t logicalWidth, int32_t logicalHeight, int32_t outputScale,
                             int32_t modeWidth, int32_t modeHeight, bool viewporter);

class TWaylandOutputWindow {
public:
    // Null when the output is gone or the surface cannot be made.
    static std::unique_ptr<TWaylandOutputWindow> Create(TWaylandClient& client, uint32_t outputName,
                                                        const std::string& title);
    ~TWaylandOutputWindow();
    TWaylandOutputWindow(const TWaylandOutputWindow&) = delete;
    TWaylandOutputWindow& operator=(const TWaylandOutputWindow&) = delete;

    wl_surface* Surface() const { return FSurface; }
    // A number of this process's own that stands for the window as its handle.
    uint32_t Id() const { return FId; }
    // The size its buffers must have now, in pixels; 0x0 until the compositor configured it.
    // Sets the buffer scale or viewport to match, for the next commit.
    void PixelSize(int& width, int& height);
    // Full screen, a smaller surface is centred by the compositor with black around it: the
    // multiple its buffer's sides must keep for that, or 0 for buffers of the whole output.
    // Only at scale 1: there the bars' memory is the saving that keeps the saver small; at a
    // higher scale a buffer of the whole output can go to the screen as it is, which costs
    // the compositor less than centring a smaller one (bench/saver-wayland.sh), and under a
    // viewport the viewport sets the size.
    int CropStep() const {
        return FApplied.Viewport || FApplied.BufferScale > 1 ? 0 : FApplied.BufferScale;
    }
    // The compositor asked it to close.
    bool Closed() const { return FClosed; }
    // An unmapped window is mapped again with its next buffer.
    void Hide();
    // While it has the focus, every key comes to it, the compositor's shortcuts too (the
    // nearest a Wayland client comes to a keyboard grab); nothing where not offered.
    void HoldKeyboard(bool hold);
    void SetTitle(const std::string& title);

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
