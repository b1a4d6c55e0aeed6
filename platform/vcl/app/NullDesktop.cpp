#include "vcl/app/NullDesktop.h"

#include <SDL.h>

void TNullDesktop::DispatchEvents(int timeoutMs, IDesktopEvents& events) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeoutMs)) events.DesktopPosted(event);
}

void TNullDesktop::DispatchPending(IDesktopEvents& events) {
    DispatchSdlQueue([&](const SDL_Event& event) {
        events.DesktopPosted(event);
        return true;
    });
}

void DispatchSdlQueue(const std::function<bool(const SDL_Event&)>& handle) {
    SDL_PumpEvents();
    // Only what is waiting now: a handler that keeps posting cannot hold us here.
    const int waiting = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < waiting; ++i) {
        SDL_Event event;
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) break;
        if (!handle(event)) break;
    }
}
