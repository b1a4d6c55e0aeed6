#pragma once
// The raw window-system events SDL passes through that the application cares about.

#include "base/WinTypes.h"

#include <optional>

union SDL_Event;

// Enables the pass-through of raw window-system events.
void EnableSysWmEvents();
// The window a raw X11 DestroyNotify event reports destroyed.
std::optional<HWND> DestroyedWindowOf(const SDL_Event& event);
