#pragma once
// The raw window-system events SDL passes through that the application cares about.

#include "base/WinTypes.h"
#include "x11/WindowSight.h"

#include <optional>

union SDL_Event;

// Enables the pass-through of raw window-system events.
void EnableSysWmEvents();
// The window a raw X11 DestroyNotify event reports destroyed.
std::optional<HWND> DestroyedWindowOf(const SDL_Event& event);

// A raw X11 event that changes what can be seen of a window: mapped, unmapped, or its
// visibility.
struct TSightChange {
    HWND Window = 0;
    std::optional<bool> Mapped;
    std::optional<TWindowVisibility> Visibility;
};
std::optional<TSightChange> SightChangeOf(const SDL_Event& event);
