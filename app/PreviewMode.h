#pragma once
// Preview mode: draws the preview picture once into a window the caller names by number.

#include "vcl/graphics/Graphics.h"
#include "win32/Win32.h"

#include <chrono>
#include <functional>
#include <string>

// Whether a window number still names a window (the preview stops waiting once it does not).
using TWindowExists = std::function<bool(HWND window)>;

// How long the preview sleeps between two visibility tests.
constexpr std::chrono::milliseconds PreviewPollInterval{10};

// Converts windowNumber (EConvertError on bad text), waits until that window is visible,
// then draws "PREV_BITMAP" at (0, 0) of its client area, unscaled, and returns 0. Gives up
// and returns 0 without drawing once the number names no window. The picture comes from
// resources (the program's own by default); a missing one raises EResNotFound. Creates no
// window and runs no message loop.
int RunPreviewMode(IWin32& win32, const std::string& windowNumber,
                   const TWindowExists& windowExists, const TResourceFinder& resources);
