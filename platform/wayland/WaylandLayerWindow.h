#pragma once
// One window of the saver's own Wayland client on one output as a layer surface: on the
// background layer, under every window and taking no keys, for the scene as a moving
// wallpaper (or a lock screen's background); or on the overlay layer with the keyboard, for
// the saver where the compositor offers layer surfaces but no xdg-shell. Anchored to all four
// edges, it takes the output's whole size; its buffers (WaylandSurface.h) ask for the
// compositor's frame callbacks like any window's, so one under a full-screen window or on an
// output nobody sees is not drawn.

#include "wayland/WaylandOutputWindow.h"
#include "wayland/WaylandWindow.h"

#include <memory>

class TWaylandClient;
struct zwlr_layer_surface_v1;

enum class TLayerRole {
    Wallpaper, // background layer, no keyboard
    Overlay,   // overlay layer, the keyboard held while it is there
};

class TWaylandLayerWindow final : public IWaylandWindow {
public:
    // Null when the output is gone, the compositor offers no layer shell, or the surface
    // cannot be made.
    static std::unique_ptr<TWaylandLayerWindow> Create(TWaylandClient& client, uint32_t outputName,
                                                       TLayerRole role);
    ~TWaylandLayerWindow() override;
    TWaylandLayerWindow(const TWaylandLayerWindow&) = delete;
    TWaylandLayerWindow& operator=(const TWaylandLayerWindow&) = delete;

    wl_surface* Surface() const override { return FSurface; }
    uint32_t Id() const override { return FId; }
    uint32_t OutputName() const override { return FOutputName; }
    void PixelSize(int pictureWidth, int pictureHeight, TFrameFitMode fit, int& width,
                   int& height) override;
    // A layer surface the compositor closes (its output went) ends nothing: the form makes
    // its windows anew when the outputs change.
    bool Closed() const override { return false; }
    bool Shown() const override { return FShown; }
    void NoteShown() override { FShown = FConfigured; }
    void Hide() override;
    void HoldKeyboard(bool hold) override;
    void SetTitle(const std::string&) override {}

private:
    TWaylandLayerWindow() = default;
    static void Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                          uint32_t height);
    static void LayerClosed(void* data, zwlr_layer_surface_v1* layer);

    TWaylandClient* FClient = nullptr;
    uint32_t FOutputName = 0;
    uint32_t FId = 0;
    TLayerRole FRole = TLayerRole::Wallpaper;
    wl_surface* FSurface = nullptr;
    zwlr_layer_surface_v1* FLayer = nullptr;
    wp_viewport* FViewport = nullptr;
    zwp_keyboard_shortcuts_inhibitor_v1* FKeyboardHold = nullptr;
    int32_t FLogicalWidth = 0; // from the last configure
    int32_t FLogicalHeight = 0;
    bool FConfigured = false;
    bool FShown = false;
    bool FGone = false; // the compositor closed it
    TSurfaceScale FApplied;
};
