#include "wayland/WaylandDesktopWindows.h"

#include "ddraw/sdl/SdlPresenter.h"
#include "wayland/WaylandClient.h"
#include "wayland/WaylandDesktop.h"
#include "wayland/WaylandLayerWindow.h"
#include "wayland/WaylandOutputWindow.h"
#include "wayland/WaylandSurface.h"

#include <SDL.h>

#include <algorithm>

TWaylandDesktopWindows::TWaylandDesktopWindows(TWaylandDesktop& desktop,
                                               const TCoverRequest& request)
    : FDesktop(desktop), FCaption(request.Caption), FWallpaper(request.Wallpaper),
      FOutputName(request.OutputName) {
    FDesktop.Register(this);
    CoverOutputs();
}

TWaylandDesktopWindows::~TWaylandDesktopWindows() {
    FWindows.clear();
    FRetired.clear();
    FDesktop.Unregister(this);
}

void TWaylandDesktopWindows::CoverOutputs() {
    TWaylandClient& client = FDesktop.Client();
    FOutputChanges = client.OutputChanges();
    for (const TWaylandOutput* output : client.Outputs())
        if (auto window = WindowOn(*output)) FWindows.push_back(std::move(window));
}

std::unique_ptr<IWaylandWindow>
TWaylandDesktopWindows::WindowOn(const TWaylandOutput& output) const {
    TWaylandClient& client = FDesktop.Client();
    if (!OutputWanted(FOutputName, output.ConnectorName)) return nullptr;
    if (FWallpaper) return TWaylandLayerWindow::Create(client, output.Name, TLayerRole::Wallpaper);
    if (!client.WmBase())
        return TWaylandLayerWindow::Create(client, output.Name, TLayerRole::Overlay);
    return TWaylandOutputWindow::Create(client, output.Name, FCaption);
}

HWND TWaylandDesktopWindows::Handle() const {
    return FWindows.empty() ? 0 : HWND(FWindows.front()->Id());
}

bool TWaylandDesktopWindows::Owns(HWND window) const {
    for (const auto& w : FWindows)
        if (HWND(w->Id()) == window) return true;
    return false;
}

void TWaylandDesktopWindows::SetTitle(const std::string& title) {
    FCaption = title;
    for (const auto& window : FWindows) window->SetTitle(title);
}

void TWaylandDesktopWindows::Show(bool /*holdKeyboard*/) {
    // Each window is mapped with its first buffer, and holds the keyboard since it was made.
}

void TWaylandDesktopWindows::Hide() {
    for (const auto& w : FWindows) w->Hide();
}

void TWaylandDesktopWindows::HoldKeyboard(bool hold) {
    // Whichever of the client's windows has the focus holds the keyboard.
    for (const auto& w : FWindows) w->HoldKeyboard(hold);
}

bool TWaylandDesktopWindows::Closed() const {
    return std::any_of(FWindows.begin(), FWindows.end(), [](auto& w) { return w->Closed(); });
}

void TWaylandDesktopWindows::FollowOutputs(bool /*visible*/, bool holdKeyboard,
                                           const TWindowsChangeHooks& hooks) {
    if (!FRetired.empty()) {
        // A compositor that never shows the new windows lets the old ones go after a second.
        constexpr uint32_t RetiredAtMostMs = 1000;
        const bool shown =
            std::all_of(FWindows.begin(), FWindows.end(), [](auto& w) { return w->Shown(); });
        if (shown || SDL_GetTicks() - FRetiredAt >= RetiredAtMostMs) FRetired.clear();
    }
    TWaylandClient& client = FDesktop.Client();
    if (client.OutputChanges() == FOutputChanges) return;
    // An output added: the windows of the others stay as they are (their keyboard and their
    // place on the compositor's workspaces), and only the new one gets a window. An output
    // gone: the compositor moves its workspaces, our window with them, onto the others, where
    // the one moved may now be shown in place of ours and keep the keyboard. Only a window
    // made now is sure to come full screen on the shown workspace, so every window is made
    // anew; the old ones stay (undrawn, still taking keys) until the new ones are on screen,
    // so that no key falls in between.
    const bool outputGone = std::any_of(FWindows.begin(), FWindows.end(), [&](auto& w) {
        return !client.FindOutput(w->OutputName());
    });
    if (outputGone) {
        if (hooks.Changing) hooks.Changing();
        for (auto& window : FWindows) FRetired.push_back(std::move(window));
        FWindows.clear();
        FRetiredAt = SDL_GetTicks();
        CoverOutputs();
        HoldKeyboard(holdKeyboard);
        if (hooks.Changed) hooks.Changed();
        return;
    }
    FOutputChanges = client.OutputChanges();
    std::vector<std::unique_ptr<IWaylandWindow>> next;
    bool changed = false;
    for (const TWaylandOutput* output : client.Outputs()) {
        auto kept = std::find_if(FWindows.begin(), FWindows.end(),
                                 [&](auto& w) { return w && w->OutputName() == output->Name; });
        if (kept != FWindows.end()) {
            next.push_back(std::move(*kept));
        } else if (auto window = WindowOn(*output)) {
            next.push_back(std::move(window));
            changed = true;
        }
    }
    for (const auto& window : FWindows) changed = changed || window != nullptr;
    if (!changed) {
        FWindows.swap(next);
        return;
    }
    if (hooks.Changing) hooks.Changing();
    FWindows.swap(next); // next keeps only the places the kept windows left
    HoldKeyboard(holdKeyboard);
    if (hooks.Changed) hooks.Changed();
}

std::unique_ptr<TSdlPresenter> TWaylandDesktopWindows::CreatePresenter(std::string& error,
                                                                       TSdlPresentPath /*path*/) {
    // The buffers of the windows, as the presenter's targets.
    std::vector<std::unique_ptr<IPresentTarget>> targets;
    TWaylandClient& client = FDesktop.Client();
    for (const auto& window : FWindows) {
        IWaylandWindow* raw = window.get();
        auto surface = TWaylandSurface::ForSurface(
            client.Display(), raw->Surface(),
            [raw](int pictureWidth, int pictureHeight, TFrameFitMode fit, int& width, int& height) {
                raw->PixelSize(pictureWidth, pictureHeight, fit, width, height);
            });
        if (!surface) {
            error = "the Wayland compositor offers no shared memory";
            return nullptr;
        }
        surface->OnSent = [raw] { raw->NoteShown(); };
        targets.push_back(std::move(surface));
    }
    if (targets.empty()) {
        if (error.empty()) error = "no window to show the saver in";
        return nullptr;
    }
    return TSdlPresenter::CreateOnTargets(std::move(targets), error);
}
