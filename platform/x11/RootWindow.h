#pragma once
// The root window of the display DISPLAY names, where a wallpaper draws on X11.

#include "base/WinTypes.h"

#include <optional>

// The default screen's root window; none without a display.
std::optional<HWND> RootWindowOfDisplay();
