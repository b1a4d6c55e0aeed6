#include "wayland/WaylandOutputWindow.h"

#include "wayland/WaylandClient.h"

#include <keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h>
#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>

#include <algorithm>
#include <ctime>

namespace {

uint32_t LastId = 0;

uint64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}

// For the events of a listener nothing here needs; the pointer's type picks the arguments.
template <class... TArgs>
void Ignore(void*, TArgs...) {}

} // namespace

TSurfaceScale ScaleForOutput(int32_t logicalWidth, int32_t logicalHeight, int32_t outputScale,
                             int32_t modeWidth, int32_t modeHeight, bool viewporter) {
    const int32_t scale = outputScale > 0 ? outputScale : 1;
    if (logicalWidth <= 0 || logicalHeight <= 0) {
        // Full screen at whatever size we choose: the output's own.
        if (modeWidth <= 0 || modeHeight <= 0) return {};
        return {modeWidth / scale * scale, modeHeight / scale * scale, scale, false};
    }
    const TSurfaceScale whole{logicalWidth * scale, logicalHeight * scale, scale, false};
    const bool fractional = modeWidth > 0 && modeHeight > 0 &&
                            (whole.PixelWidth != modeWidth || whole.PixelHeight != modeHeight);
    // At a fractional scale the compositor reports the next whole one; a buffer of the real
    // pixels, shown at the logical size, is then drawn one to one.
    if (fractional && viewporter)
        return {modeWidth, modeHeight, 1, true, logicalWidth, logicalHeight};
    return whole;
}

TSurfaceScale ScaleForPicture(int32_t logicalWidth, int32_t logicalHeight, int32_t pictureWidth,
                              int32_t pictureHeight, TFrameFitMode fit) {
    if (logicalWidth <= 0 || logicalHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    const TFrameFit place = FitFrame(pictureWidth, pictureHeight, logicalWidth, logicalHeight, fit);
    if (fit == TFrameFitMode::Fill)
        // A cropped buffer, not the viewport's source rectangle: sway 1.7's software renderer
        // showed the top rows whatever the rectangle's offset, and the cut part costs no memory.
        return {place.SourceWidth, place.SourceHeight, 1, true, logicalWidth, logicalHeight};
    // Letterboxed, the buffer takes the surface's shape at the picture's own scale, the bars
    // inside it: a full-screen surface must cover its size itself (KWin, phoc and cage put a
    // smaller one at the corner), and the bars cost only a third more of a small buffer.
    int32_t width = pictureWidth, height = pictureHeight;
    if (place.Width >= logicalWidth) // bars above and below
        height = int32_t((int64_t(logicalHeight) * pictureWidth + logicalWidth / 2) / logicalWidth);
    else // bars left and right
        width =
            int32_t((int64_t(logicalWidth) * pictureHeight + logicalHeight / 2) / logicalHeight);
    return {std::max(width, pictureWidth),
            std::max(height, pictureHeight),
            1,
            true,
            logicalWidth,
            logicalHeight};
}

void ApplySurfaceScale(wl_surface* surface, wp_viewport* viewport, const TSurfaceScale& wanted,
                       TSurfaceScale& applied) {
    if (wanted == applied) return;
    // Both take effect with the commit of the buffer of that size.
    wl_surface_set_buffer_scale(surface, wanted.BufferScale);
    if (viewport)
        wp_viewport_set_destination(viewport, wanted.Viewport ? wanted.DestinationWidth : -1,
                                    wanted.Viewport ? wanted.DestinationHeight : -1);
    applied = wanted;
}

void HoldKeyboardOn(TWaylandClient& client, wl_surface* surface, bool hold,
                    zwp_keyboard_shortcuts_inhibitor_v1*& inhibitor) {
    if (!hold && inhibitor) {
        zwp_keyboard_shortcuts_inhibitor_v1_destroy(inhibitor);
        inhibitor = nullptr;
    } else if (hold && !inhibitor && client.ShortcutsInhibitor() && client.Seat()) {
        inhibitor = zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(
            client.ShortcutsInhibitor(), surface, client.Seat());
    }
}

bool TFullScreenWatch::Configured(bool fullScreen, uint64_t nowMs) {
    if (fullScreen) {
        if (!FHeld) FHeldSince = nowMs;
        FSeen = FHeld = true;
        return false;
    }
    if (!FSeen) return false;
    if (FHeld) {
        FHeld = false;
        // Held a while since it was asked back (or never lost): a new loss, asked back again.
        if (!FLostAt || nowMs - FHeldSince >= InsistMs) {
            FLostAt = nowMs;
            FLeftToAnother = false;
        } else {
            FLeftToAnother = true;
        }
    }
    return !FLeftToAnother;
}

std::unique_ptr<TWaylandOutputWindow> TWaylandOutputWindow::Create(TWaylandClient& client,
                                                                   uint32_t outputName,
                                                                   const std::string& title) {
    const TWaylandOutput* output = client.FindOutput(outputName);
    if (!output) return nullptr;
    std::unique_ptr<TWaylandOutputWindow> window(new TWaylandOutputWindow());
    window->FClient = &client;
    window->FOutputName = outputName;
    window->FId = ++LastId;
    window->FSurface = wl_compositor_create_surface(client.Compositor());
    if (!window->FSurface) return nullptr;
    window->FXdgSurface = xdg_wm_base_get_xdg_surface(client.WmBase(), window->FSurface);
    static const xdg_surface_listener SurfaceListener{SurfaceConfigure};
    xdg_surface_add_listener(window->FXdgSurface, &SurfaceListener, window.get());
    window->FToplevel = xdg_surface_get_toplevel(window->FXdgSurface);
    static const xdg_toplevel_listener ToplevelListener{ToplevelConfigure, ToplevelClose, Ignore,
                                                        Ignore};
    xdg_toplevel_add_listener(window->FToplevel, &ToplevelListener, window.get());
    xdg_toplevel_set_title(window->FToplevel, title.c_str());
    xdg_toplevel_set_app_id(window->FToplevel, "ostrelle");
    xdg_toplevel_set_fullscreen(window->FToplevel, output->Output);
    if (client.Viewporter())
        window->FViewport = wp_viewporter_get_viewport(client.Viewporter(), window->FSurface);
    // The first commit has no buffer: the compositor answers with the size to take.
    wl_surface_commit(window->FSurface);
    wl_display_flush(client.Display());
    return window;
}

TWaylandOutputWindow::~TWaylandOutputWindow() {
    HoldKeyboard(false);
    if (FViewport) wp_viewport_destroy(FViewport);
    if (FToplevel) xdg_toplevel_destroy(FToplevel);
    if (FXdgSurface) xdg_surface_destroy(FXdgSurface);
    if (FSurface) wl_surface_destroy(FSurface);
    if (FClient) wl_display_flush(FClient->Display());
}

void TWaylandOutputWindow::SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    auto* window = static_cast<TWaylandOutputWindow*>(data);
    xdg_surface_ack_configure(surface, serial);
    window->FConfigured = true;
}

void TWaylandOutputWindow::ToplevelConfigure(void* data, xdg_toplevel*, int32_t width,
                                             int32_t height, wl_array* states) {
    auto* window = static_cast<TWaylandOutputWindow*>(data);
    window->FLogicalWidth = width;
    window->FLogicalHeight = height;
    bool fullScreen = false;
    const auto* state = static_cast<const uint32_t*>(states->data);
    for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
        fullScreen = fullScreen || state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN;
    if (window->FFullScreen.Configured(fullScreen, MonotonicMs()))
        if (const TWaylandOutput* output = window->FClient->FindOutput(window->FOutputName))
            xdg_toplevel_set_fullscreen(window->FToplevel, output->Output);
}

bool TWaylandOutputWindow::Closed() const { return FClosed || FFullScreen.GivenUp(MonotonicMs()); }

void TWaylandOutputWindow::ToplevelClose(void* data, xdg_toplevel*) {
    static_cast<TWaylandOutputWindow*>(data)->FClosed = true;
}

void TWaylandOutputWindow::PixelSize(int pictureWidth, int pictureHeight, TFrameFitMode fit,
                                     int& width, int& height) {
    width = height = 0;
    const TWaylandOutput* output = FClient->FindOutput(FOutputName);
    if (!FConfigured || !output) return;
    TSurfaceScale wanted;
    // A first configure of 0 x 0 (sway's) leaves the size to us: full screen, the output's.
    // Drawn at the mode's pixels instead, that one buffer alone would be the saver's peak
    // memory (33 MB at 3840 x 2160).
    const bool sized = FLogicalWidth > 0 && FLogicalHeight > 0;
    const int32_t logicalWidth = sized ? FLogicalWidth : output->PixelWidth / output->Scale;
    const int32_t logicalHeight = sized ? FLogicalHeight : output->PixelHeight / output->Scale;
    if (FViewport)
        wanted = ScaleForPicture(logicalWidth, logicalHeight, pictureWidth, pictureHeight, fit);
    if (wanted.PixelWidth <= 0 || wanted.PixelHeight <= 0)
        wanted = ScaleForOutput(FLogicalWidth, FLogicalHeight, output->Scale, output->PixelWidth,
                                output->PixelHeight, FViewport != nullptr);
    if (wanted.PixelWidth <= 0 || wanted.PixelHeight <= 0) return;
    ApplySurfaceScale(FSurface, FViewport, wanted, FApplied);
    width = wanted.PixelWidth;
    height = wanted.PixelHeight;
}

void TWaylandOutputWindow::HoldKeyboard(bool hold) {
    HoldKeyboardOn(*FClient, FSurface, hold, FKeyboardHold);
}

void TWaylandOutputWindow::SetTitle(const std::string& title) {
    xdg_toplevel_set_title(FToplevel, title.c_str());
}

void TWaylandOutputWindow::Hide() {
    // A null buffer unmaps it; xdg-shell then wants a fresh configure before the next one.
    wl_surface_attach(FSurface, nullptr, 0, 0);
    wl_surface_commit(FSurface);
    FConfigured = false;
    FShown = false;
    FApplied = {};
    wl_surface_commit(FSurface);
    wl_display_flush(FClient->Display());
}
