#include "wayland/WaylandDesktop.h"

#include "vcl/app/KeyMap.h"
#include "wayland/WaylandClient.h"
#include "wayland/WaylandDesktopWindows.h"

#include <SDL.h>

#include <algorithm>

std::unique_ptr<TWaylandDesktop> TWaylandDesktop::Open(std::string& error, int wakeFd,
                                                       const std::function<bool()>& stop) {
    // No X11 piece is needed here: no error trap, no connection-loss handler.
    auto client = TWaylandClient::Connect(error, stop);
    if (!client) return nullptr;
    return std::unique_ptr<TWaylandDesktop>(new TWaylandDesktop(std::move(client), wakeFd));
}

TWaylandDesktop::TWaylandDesktop(std::unique_ptr<TWaylandClient> client, int wakeFd)
    : FClient(std::move(client)), FWakeFd(wakeFd), FOutputChanges(FClient->OutputChanges()) {
    // One client window per output, all of the main form: any key goes to it.
    FClient->OnKey = [this](uint32_t code, uint32_t modifiers) {
        if (FEvents)
            FEvents->DesktopKeyDown(0, VirtualKeyFromLinux(code), ShiftStateFromXkb(modifiers));
    };
}

TWaylandDesktop::~TWaylandDesktop() = default;

void TWaylandDesktop::Unregister(TWaylandDesktopWindows* windows) {
    FWindows.erase(std::remove(FWindows.begin(), FWindows.end(), windows), FWindows.end());
}

std::string TWaylandDesktop::UnavailableReason() {
    if (FClient->Outputs().empty()) return "no display found: the compositor has no output";
    return {};
}

std::unique_ptr<IDesktopWindows> TWaylandDesktop::Cover(const TCoverRequest& request) {
    // A daemon's window is an X11 window: the choice of the display server never brings one.
    return std::make_unique<TWaylandDesktopWindows>(*this, request);
}

void TWaylandDesktop::TellChanges(IDesktopEvents& events) {
    if (FClient->OutputChanges() != FOutputChanges) {
        FOutputChanges = FClient->OutputChanges();
        events.DesktopOutputsChanged();
    }
    std::vector<HWND> closed;
    for (const TWaylandDesktopWindows* windows : FWindows)
        if (windows->Closed()) closed.push_back(windows->Handle());
    for (HWND window : closed) events.DesktopWindowLost(window, false);
}

void TWaylandDesktop::DispatchEvents(int timeoutMs, IDesktopEvents& events) {
    SDL_PumpEvents();
    const bool posted =
        SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
    // Keys are handled as they are read; a closed window or a changed set of outputs after.
    FEvents = &events;
    FClient->Dispatch(posted ? 0 : timeoutMs, FWakeFd);
    FEvents = nullptr;
    TellChanges(events);
    // Only what is waiting now, so the compositor is heard again soon.
    SDL_Event event;
    for (int i = 0; i < 64 && SDL_PollEvent(&event); ++i)
        if (!events.DesktopPosted(event)) break;
}

void TWaylandDesktop::DispatchPending(IDesktopEvents& events) {
    FEvents = &events;
    FClient->Dispatch(0, -1);
    FEvents = nullptr;
    DispatchSdlQueue([&](const SDL_Event& event) {
        events.DesktopPosted(event);
        return true;
    });
}
