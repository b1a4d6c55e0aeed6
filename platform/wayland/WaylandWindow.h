#pragma once
// What a form and its presenter need of one window of the saver's own Wayland client,
// whatever role its surface has: a full-screen xdg toplevel (WaylandOutputWindow.h) or a
// layer surface (WaylandLayerWindow.h).

#include "ddraw/pixels/FrameFit.h"

#include <cstdint>
#include <string>

struct wl_surface;

class IWaylandWindow {
public:
    virtual ~IWaylandWindow() = default;

    virtual wl_surface* Surface() const = 0;
    // A number of this process's own that stands for the window as its handle.
    virtual uint32_t Id() const = 0;
    // The global name of the output it covers.
    virtual uint32_t OutputName() const = 0;
    // The size its buffers must have now for a picture of that size and fit, in pixels; 0x0
    // until the compositor configured it. Sets the buffer scale or viewport to match, for the
    // next commit.
    virtual void PixelSize(int pictureWidth, int pictureHeight, TFrameFitMode fit, int& width,
                           int& height) = 0;
    // The compositor asked the form to close (the saver ends).
    virtual bool Closed() const = 0;
    // A picture was committed since the last configure: the window is on screen.
    virtual bool Shown() const = 0;
    virtual void NoteShown() = 0;
    // An unmapped window is mapped again with its next buffer.
    virtual void Hide() = 0;
    // While it has the focus, every key comes to it; nothing where not offered.
    virtual void HoldKeyboard(bool hold) = 0;
    virtual void SetTitle(const std::string& title) = 0;
};
