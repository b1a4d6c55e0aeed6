#include "x11/X11DesktopWindows.h"

#include "ddraw/sdl/SdlPresenter.h"
#include "x11/SysWmEvents.h"
#include "x11/WindowTargets.h"
#include "x11/X11Desktop.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

bool VideoDriverIsX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) == "x11";
}

} // namespace

TX11DesktopWindows::TX11DesktopWindows(TX11Desktop& desktop, const TCoverRequest& request)
    : FDesktop(desktop), FCaption(request.Caption) {
    FDesktop.Register(this);
    std::string error;
    if (const auto target = request.Target) {
        // A wallpaper in the root window covers the root window of every X screen.
        std::vector<HWND> targets{*target};
        if (request.Wallpaper) {
            const std::vector<HWND> roots = RootWindowsOfDisplay();
            if (std::find(roots.begin(), roots.end(), *target) != roots.end()) targets = roots;
        }
        for (const HWND each : targets) {
            if (auto window = TFormWindow::Adopt(each, error)) {
                FForeign = true;
                FWindows.push_back(std::move(window));
                EnableSysWmEvents(); // the daemon destroying its window must reach us
                if (request.Wallpaper)
                    if (auto watch = TRootWatch::Open(each))
                        FRootWatches.push_back(std::move(watch));
            } else {
                // The form has no window now, so the display start fails without a word of
                // its own: this is the one line that says why.
                std::fprintf(stderr, "ostrelle: cannot draw in the window 0x%lx: %s\n",
                             static_cast<unsigned long>(each), error.c_str());
            }
        }
    } else if (VideoDriverIsX11() && (FMonitors = TMonitorWatch::Open()) != nullptr) {
        FMonitors->TakeChange(); // what happened before this reading is in it
        for (const TMonitorArea& area : FMonitors->Monitors())
            if (auto window =
                    TFormWindow::CoverMonitor(FMonitors->Connection(), area, FCaption, error))
                FWindows.push_back(std::move(window));
        if (FWindows.empty())
            std::fprintf(stderr, "ostrelle: cannot cover the monitors: %s\n", error.c_str());
    } else {
        FWindows = TFormWindow::CoverDisplays(FCaption, error);
    }
    RefreshSdlWindows();
}

TX11DesktopWindows::~TX11DesktopWindows() {
    // The windows go before the watch whose connection made them (member order), and both
    // before the desktop forgets the set.
    FRootWatches.clear();
    FWindows.clear();
    FRetired.clear();
    FMonitors.reset();
    FDesktop.Unregister(this);
}

void TX11DesktopWindows::RefreshSdlWindows() {
    FSdlWindows.clear();
    for (const auto& window : FWindows) FSdlWindows.push_back(window->Sdl());
}

HWND TX11DesktopWindows::Handle() const {
    return FWindows.empty() ? 0 : FWindows.front()->Native();
}

bool TX11DesktopWindows::Owns(HWND window) const {
    for (const auto& w : FWindows)
        if (w->Native() == window) return true;
    return false;
}

HWND TX11DesktopWindows::HandleOfSdlWindow(uint32_t sdlWindowId) const {
    for (const auto& w : FWindows)
        if (SDL_GetWindowID(w->Sdl()) == sdlWindowId) return w->Native();
    return 0;
}

void TX11DesktopWindows::SetTitle(const std::string& title) {
    FCaption = title;
    for (const auto& window : FWindows)
        if (!window->Foreign()) SDL_SetWindowTitle(window->Sdl(), title.c_str());
}

void TX11DesktopWindows::Show(bool holdKeyboard) {
    if (FForeign) return; // the daemon maps its own window
    for (const auto& w : FWindows) w->Show();
    if (!FWindows.empty()) {
        FocusFirstWindow();
        HoldKeyboard(holdKeyboard); // a grab needs a mapped window
    }
}

void TX11DesktopWindows::FocusFirstWindow() {
    if (FWindows.empty()) return;
    SDL_RaiseWindow(FWindows.front()->Sdl());
    // Keys must reach us even where no window manager hands out the focus.
    SDL_SetWindowInputFocus(FWindows.front()->Sdl());
}

void TX11DesktopWindows::Hide() {
    if (FForeign) return;
    for (const auto& w : FWindows) w->Hide();
}

void TX11DesktopWindows::HoldKeyboard(bool hold) {
    if (FForeign || FWindows.empty()) return; // the daemon that owns the window owns the keyboard
    // One grab serves every window of ours: keys reach the first, and any key ends the saver.
    FWindows.front()->HoldKeyboard(hold);
}

void TX11DesktopWindows::NoteSight(const TSightChange& change) {
    for (const auto& window : FWindows)
        if (window->Native() == change.Window) window->NoteSight(change);
}

bool TX11DesktopWindows::MonitorsOff() {
    constexpr uint32_t DpmsReadEveryMs = 500;
    const uint32_t now = SDL_GetTicks();
    if (!FWindows.empty() && (!FDpmsRead || now - FDpmsReadAt >= DpmsReadEveryMs)) {
        FMonitorsOff = MonitorsPoweredOff(FWindows.front()->ReadDpms());
        FDpmsReadAt = now;
        FDpmsRead = true;
    }
    return FMonitorsOff;
}

bool TX11DesktopWindows::WindowSeen(const TFormWindow& window) {
    // As the wallpaper: the root window, unless one window covers the whole screen.
    if (!FRootWatches.empty()) {
        for (const auto& watch : FRootWatches)
            if (watch->Root() == window.Native()) return !watch->Covered();
        return true;
    }
    return WindowShowsFrames(window.Sight(), MonitorsOff());
}

void TX11DesktopWindows::FollowOutputs(bool visible, bool holdKeyboard,
                                       const TWindowsChangeHooks& hooks) {
    // The root window a wallpaper draws in tells of its exposures only to the watch.
    bool exposed = false;
    for (const auto& watch : FRootWatches) exposed = watch->TakeExposed() || exposed;
    if (exposed && hooks.Exposed) hooks.Exposed();
    if (!FRetired.empty() && SDL_GetNumVideoDisplays() > 0) FRetired.clear();
    if (FForeign || !FMonitors || !FMonitors->TakeChange()) return;
    const std::vector<TMonitorArea> wanted = FMonitors->Monitors();
    std::vector<TMonitorArea> current;
    for (const auto& window : FWindows) current.push_back(window->Area().value_or(TMonitorArea{}));
    if (wanted == current) return; // a change that leaves every monitor where it was
    // SDL learns of the change on its own connection; windows are made and destroyed once
    // it has a display again (see SdlHasDisplay).
    TFormWindow::SdlHasDisplay();

    if (hooks.Changing) hooks.Changing();
    const std::vector<int> keep = WindowsToKeep(current, wanted);
    std::vector<std::unique_ptr<TFormWindow>> next;
    std::string error;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (keep[i] >= 0) {
            next.push_back(std::move(FWindows[size_t(keep[i])]));
            continue;
        }
        auto window =
            TFormWindow::CoverMonitor(FMonitors->Connection(), wanted[i], FCaption, error);
        if (!window) {
            std::fprintf(stderr, "ostrelle: cannot cover a monitor: %s\n", error.c_str());
            continue;
        }
        if (visible) window->Show();
        next.push_back(std::move(window));
    }
    // The windows of monitors that went stay until the keyboard has moved to the new set:
    // a grab ends with the window it was on.
    FWindows.swap(next);
    RefreshSdlWindows();
    if (visible) FocusFirstWindow();
    HoldKeyboard(holdKeyboard);
    if (SDL_GetNumVideoDisplays() > 0) {
        next.clear();
    } else {
        // Every output is off: SDL can neither hide nor destroy a window now, so the old
        // ones are taken off the screen and destroyed once a display is back.
        for (auto& window : next)
            if (window) {
                window->Withdraw();
                FRetired.push_back(std::move(window));
            }
    }
    if (hooks.Changed) hooks.Changed();
}

std::unique_ptr<TSdlPresenter> TX11DesktopWindows::CreatePresenter(std::string& error,
                                                                   TSdlPresentPath path) {
    // Each window's target asks it whether a frame there would be seen: a covered monitor is
    // left out while the others go on. The presenter goes before this set of windows.
    std::vector<TTargetWindow> windows;
    for (const auto& window : FWindows)
        windows.emplace_back(window->Sdl(),
                             [this, form = window.get()] { return WindowSeen(*form); });
    auto targets = CreateWindowTargets(std::move(windows), path, error);
    return TSdlPresenter::CreateOnTargets(std::move(targets), error, path);
}
