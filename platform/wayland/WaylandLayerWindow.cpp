#include "wayland/WaylandLayerWindow.h"

#include "wayland/WaylandClient.h"

#include <keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h>
#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <wlr-layer-shell-unstable-v1-client-protocol.h>

#include <algorithm>

namespace {

// Ids of layer windows count down from the top, so they never meet an output window's.
uint32_t LastId = 0;

constexpr uint32_t AllEdges =
    ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;

} // namespace

std::unique_ptr<TWaylandLayerWindow>
TWaylandLayerWindow::Create(TWaylandClient& client, uint32_t outputName, TLayerRole role) {
    const TWaylandOutput* output = client.FindOutput(outputName);
    if (!output || !client.LayerShell()) return nullptr;
    std::unique_ptr<TWaylandLayerWindow> window(new TWaylandLayerWindow());
    window->FClient = &client;
    window->FOutputName = outputName;
    window->FId = UINT32_MAX - LastId++;
    window->FRole = role;
    window->FSurface = wl_compositor_create_surface(client.Compositor());
    if (!window->FSurface) return nullptr;
    const bool wallpaper = role == TLayerRole::Wallpaper;
    window->FLayer = zwlr_layer_shell_v1_get_layer_surface(
        client.LayerShell(), window->FSurface, output->Output,
        wallpaper ? ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND : ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
        "ostrelle");
    if (!window->FLayer) return nullptr;
    static const zwlr_layer_surface_v1_listener Listener{Configure, LayerClosed};
    zwlr_layer_surface_v1_add_listener(window->FLayer, &Listener, window.get());
    // Size 0 on both axes, anchored at both ends of each: the output's whole size.
    zwlr_layer_surface_v1_set_size(window->FLayer, 0, 0);
    zwlr_layer_surface_v1_set_anchor(window->FLayer, AllEdges);
    // -1: drawn over the whole output, panels and their reserved edges included.
    zwlr_layer_surface_v1_set_exclusive_zone(window->FLayer, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        window->FLayer, wallpaper ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE
                                  : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    if (client.Viewporter())
        window->FViewport = wp_viewporter_get_viewport(client.Viewporter(), window->FSurface);
    // The first commit has no buffer: the compositor answers with the size to take.
    wl_surface_commit(window->FSurface);
    wl_display_flush(client.Display());
    return window;
}

TWaylandLayerWindow::~TWaylandLayerWindow() {
    HoldKeyboard(false);
    if (FViewport) wp_viewport_destroy(FViewport);
    if (FLayer) zwlr_layer_surface_v1_destroy(FLayer);
    if (FSurface) wl_surface_destroy(FSurface);
    if (FClient) wl_display_flush(FClient->Display());
}

void TWaylandLayerWindow::Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial,
                                    uint32_t width, uint32_t height) {
    auto* window = static_cast<TWaylandLayerWindow*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    window->FLogicalWidth = int32_t(std::min<uint32_t>(width, INT32_MAX));
    window->FLogicalHeight = int32_t(std::min<uint32_t>(height, INT32_MAX));
    window->FConfigured = true;
}

void TWaylandLayerWindow::LayerClosed(void* data, zwlr_layer_surface_v1*) {
    static_cast<TWaylandLayerWindow*>(data)->FGone = true;
}

void TWaylandLayerWindow::PixelSize(int pictureWidth, int pictureHeight, TFrameFitMode fit,
                                    int& width, int& height) {
    width = height = 0;
    const TWaylandOutput* output = FClient->FindOutput(FOutputName);
    if (!FConfigured || FGone || !output) return;
    TSurfaceScale wanted;
    if (FViewport)
        // The bars inside the buffer: nothing draws black around a layer surface.
        wanted = ScaleForPicture(FLogicalWidth, FLogicalHeight, pictureWidth, pictureHeight, fit);
    if (wanted.PixelWidth <= 0 || wanted.PixelHeight <= 0)
        wanted = ScaleForOutput(FLogicalWidth, FLogicalHeight, output->Scale, output->PixelWidth,
                                output->PixelHeight, FViewport != nullptr);
    if (wanted.PixelWidth <= 0 || wanted.PixelHeight <= 0) return;
    ApplySurfaceScale(FSurface, FViewport, wanted, FApplied);
    width = wanted.PixelWidth;
    height = wanted.PixelHeight;
}

void TWaylandLayerWindow::HoldKeyboard(bool hold) {
    // A wallpaper never takes the keyboard.
    HoldKeyboardOn(*FClient, FSurface, hold && FRole == TLayerRole::Overlay, FKeyboardHold);
}

void TWaylandLayerWindow::Hide() {
    if (FGone) return;
    // A null buffer unmaps it; a commit without one then asks for a fresh configure.
    wl_surface_attach(FSurface, nullptr, 0, 0);
    wl_surface_commit(FSurface);
    FConfigured = false;
    FShown = false;
    FApplied = {};
    wl_surface_commit(FSurface);
    wl_display_flush(FClient->Display());
}
