#include "vcl/app/Form.h"

#include "vcl/app/Application.h"
#include "wayland/WaylandClient.h"
#include "wayland/WaylandLayerWindow.h"
#include "wayland/WaylandOutputWindow.h"
#include "x11/FormWindow.h"
#include "x11/MonitorWatch.h"
#include "x11/RootWindow.h"
#include "x11/SysWmEvents.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

bool VideoDriverIsX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) == "x11";
}

// The window on one output: a wallpaper on the background layer; the saver full screen, or
// on the overlay layer where the compositor offers no xdg-shell (a locker's nested one).
std::unique_ptr<IWaylandWindow>
WaylandWindowOn(TWaylandClient& client, const TWaylandOutput& output, const std::string& title) {
    if (!OutputWanted(Application.OutputName(), output.ConnectorName)) return nullptr;
    if (Application.Wallpaper())
        return TWaylandLayerWindow::Create(client, output.Name, TLayerRole::Wallpaper);
    if (!client.WmBase())
        return TWaylandLayerWindow::Create(client, output.Name, TLayerRole::Overlay);
    return TWaylandOutputWindow::Create(client, output.Name, title);
}

} // namespace

TForm::TForm() = default;

TForm::~TForm() = default;

void TForm::SetCaption(const std::string& caption) {
    FCaption = caption;
    for (const auto& window : FWindows)
        if (!window->Foreign()) SDL_SetWindowTitle(window->Sdl(), caption.c_str());
    for (const auto& window : FWaylandWindows) window->SetTitle(caption);
}

void TForm::CreateWindows() {
    if (FWindowsTried) return;
    FWindowsTried = true;
    if (!Application.VideoAvailable()) return;
    std::string error;
    if (const auto foreign = Application.TargetWindow()) {
        if (auto window = TFormWindow::Adopt(*foreign, error)) {
            FForeign = true;
            FWindows.push_back(std::move(window));
            EnableSysWmEvents(); // the daemon destroying its window must reach us
            if (Application.Wallpaper()) FRootWatch = TRootWatch::Open(*foreign);
        } else {
            // The form has no window now, so the display start fails without a word of its
            // own: this is the one line that says why.
            std::fprintf(stderr, "ostrelle: cannot draw in the window 0x%lx: %s\n",
                         static_cast<unsigned long>(*foreign), error.c_str());
        }
    } else if (TWaylandClient* wayland = Application.Wayland()) {
        for (const TWaylandOutput* output : wayland->Outputs())
            if (auto window = WaylandWindowOn(*wayland, *output, FCaption))
                FWaylandWindows.push_back(std::move(window));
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
    ApplyKeyboardGrab(Application.KeyboardGrab());
}

void TForm::RefreshSdlWindows() {
    FSdlWindows.clear();
    for (const auto& window : FWindows) FSdlWindows.push_back(window->Sdl());
}

void TForm::FollowFramesWanted() {
    if (!FFramesAwaited || !OnFramesWanted) return;
    if (!WindowsSeen() || (PresenterWantsFrame && !PresenterWantsFrame())) return;
    FFramesAwaited = false;
    OnFramesWanted();
}

void TForm::FollowMonitors() {
    // The root window a wallpaper draws in tells of its exposures only to the watch.
    if (FRootWatch && FRootWatch->TakeExposed()) DispatchWindowExposed();
    if (!FRetired.empty() && SDL_GetNumVideoDisplays() > 0) FRetired.clear();
    if (!FRetiredWayland.empty()) {
        // A compositor that never shows the new windows lets the old ones go after a second.
        constexpr uint32_t RetiredAtMostMs = 1000;
        const bool shown = std::all_of(FWaylandWindows.begin(), FWaylandWindows.end(),
                                       [](auto& w) { return w->Shown(); });
        if (shown || SDL_GetTicks() - FWaylandRetiredAt >= RetiredAtMostMs) FRetiredWayland.clear();
    }
    if (FForeign || !FMonitors || !FMonitors->TakeChange()) return;
    const std::vector<TMonitorArea> wanted = FMonitors->Monitors();
    std::vector<TMonitorArea> current;
    for (const auto& window : FWindows) current.push_back(window->Area().value_or(TMonitorArea{}));
    if (wanted == current) return; // a change that leaves every monitor where it was
    // SDL learns of the change on its own connection; windows are made and destroyed once
    // it has a display again (see SdlHasDisplay).
    TFormWindow::SdlHasDisplay();

    if (OnWindowsChanging) OnWindowsChanging();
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
        if (FVisible) window->Show();
        next.push_back(std::move(window));
    }
    // The windows of monitors that went stay until the keyboard has moved to the new set:
    // a grab ends with the window it was on.
    FWindows.swap(next);
    RefreshSdlWindows();
    if (FVisible) FocusFirstWindow();
    ApplyKeyboardGrab(Application.KeyboardGrab());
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
    if (OnWindowsChanged) OnWindowsChanged();
}

HWND TForm::Handle() {
    CreateWindows();
    if (!FWaylandWindows.empty()) return HWND(FWaylandWindows.front()->Id());
    return FWindows.empty() ? 0 : FWindows.front()->Native();
}

bool TForm::HandleAllocated() const { return !FWindows.empty() || !FWaylandWindows.empty(); }

const std::vector<std::unique_ptr<IWaylandWindow>>& TForm::WaylandWindows() {
    CreateWindows();
    return FWaylandWindows;
}

bool TForm::WaylandWindowClosed() const {
    for (const auto& w : FWaylandWindows)
        if (w->Closed()) return true;
    return false;
}

const std::vector<SDL_Window*>& TForm::SdlWindows() {
    CreateWindows();
    return FSdlWindows;
}

bool TForm::OwnsWindow(HWND window) const {
    if (window == 0) return false;
    for (const auto& w : FWindows)
        if (w->Native() == window) return true;
    for (const auto& w : FWaylandWindows)
        if (HWND(w->Id()) == window) return true;
    return false;
}

bool TForm::OwnsSdlWindowId(uint32_t sdlWindowId) const {
    if (sdlWindowId == 0) return false;
    for (const auto& w : FWindows)
        if (SDL_GetWindowID(w->Sdl()) == sdlWindowId) return true;
    return false;
}

void TForm::Show() {
    CreateWindows();
    FVisible = true;
    if (FForeign) return; // the daemon maps its own window
    for (const auto& w : FWindows) w->Show();
    if (!FWindows.empty()) {
        FocusFirstWindow();
        ApplyKeyboardGrab(Application.KeyboardGrab()); // a grab needs a mapped window
    }
}

void TForm::FocusFirstWindow() {
    if (FWindows.empty()) return;
    SDL_RaiseWindow(FWindows.front()->Sdl());
    // Keys must reach us even where no window manager hands out the focus.
    SDL_SetWindowInputFocus(FWindows.front()->Sdl());
}

void TForm::Hide() {
    FVisible = false;
    if (FForeign) return;
    for (const auto& w : FWindows) w->Hide();
    for (const auto& w : FWaylandWindows) w->Hide();
}

void TForm::Close() {
    TCloseAction action = caHide;
    FormClose(action);
    if (action == caNone) return;
    if (Application.MainForm() == this)
        Application.Terminate();
    else
        Hide();
}

void TForm::DispatchKeyDown(WORD key, TShiftState shift) { FormKeyDown(key, shift); }

void TForm::DispatchWindowLost() {
    if (OnWindowLost) OnWindowLost();
    Close();
}

void TForm::DispatchDisplaysChanged() {
    if (FForeign || !FWindowsTried) return;
    TWaylandClient* wayland = Application.Wayland();
    if (!wayland) return;
    // An output added: the windows of the others stay as they are (their keyboard and their
    // place on the compositor's workspaces), and only the new one gets a window. An output
    // gone: the compositor moves its workspaces, our window with them, onto the others, where
    // the one moved may now be shown in place of ours and keep the keyboard. Only a window
    // made now is sure to come full screen on the shown workspace, so every window is made
    // anew; the old ones stay (undrawn, still taking keys) until the new ones are on screen,
    // so that no key falls in between.
    const bool outputGone =
        std::any_of(FWaylandWindows.begin(), FWaylandWindows.end(),
                    [&](auto& w) { return !wayland->FindOutput(w->OutputName()); });
    if (outputGone) {
        if (OnWindowsChanging) OnWindowsChanging();
        for (auto& window : FWaylandWindows) FRetiredWayland.push_back(std::move(window));
        FWaylandWindows.clear();
        FWaylandRetiredAt = SDL_GetTicks();
        FWindowsTried = false;
        CreateWindows();
        if (OnWindowsChanged) OnWindowsChanged();
        return;
    }
    std::vector<std::unique_ptr<IWaylandWindow>> next;
    bool changed = false;
    for (const TWaylandOutput* output : wayland->Outputs()) {
        auto kept = std::find_if(FWaylandWindows.begin(), FWaylandWindows.end(),
                                 [&](auto& w) { return w && w->OutputName() == output->Name; });
        if (kept != FWaylandWindows.end()) {
            next.push_back(std::move(*kept));
        } else if (auto window = WaylandWindowOn(*wayland, *output, FCaption)) {
            next.push_back(std::move(window));
            changed = true;
        }
    }
    for (const auto& window : FWaylandWindows) changed = changed || window != nullptr;
    if (!changed) {
        FWaylandWindows.swap(next);
        return;
    }
    if (OnWindowsChanging) OnWindowsChanging();
    FWaylandWindows.swap(next); // next keeps only the places the kept windows left
    ApplyKeyboardGrab(Application.KeyboardGrab());
    if (OnWindowsChanged) OnWindowsChanged();
}

void TForm::DispatchSightChange(const TSightChange& change) {
    for (const auto& window : FWindows)
        if (window->Native() == change.Window) window->NoteSight(change);
    FollowFramesWanted();
}

bool TForm::WindowsSeen() {
    // As the wallpaper: the root window, unless one window covers the whole screen.
    if (FRootWatch) return !FRootWatch->Covered();
    if (FWindows.empty()) return true;
    constexpr uint32_t DpmsReadEveryMs = 500;
    const uint32_t now = SDL_GetTicks();
    if (!FDpmsRead || now - FDpmsReadAt >= DpmsReadEveryMs) {
        FMonitorsOff = MonitorsPoweredOff(FWindows.front()->ReadDpms());
        FDpmsReadAt = now;
        FDpmsRead = true;
    }
    for (const auto& window : FWindows)
        if (WindowShowsFrames(window->Sight(), FMonitorsOff)) return true;
    return false;
}

void TForm::ApplyKeyboardGrab(bool grab) {
    // Whichever of the client's windows has the focus holds the keyboard.
    for (const auto& w : FWaylandWindows) w->HoldKeyboard(grab);
    if (FForeign || FWindows.empty()) return; // the daemon that owns the window owns the keyboard
    // One grab serves every window of ours: keys reach the first, and any key ends the saver.
    FWindows.front()->HoldKeyboard(grab);
}
