#pragma once
// The root window of the display DISPLAY names, where a wallpaper draws on X11, and whether
// anything of it can be seen: a window covering the whole screen (a full-screen window, a
// desktop's own background window, a compositing manager's overlay) hides all of it.

#include "base/WinTypes.h"

#include <memory>
#include <optional>
#include <vector>

struct _XDisplay;

// The default screen's root window; none without a display.
std::optional<HWND> RootWindowOfDisplay();
// The root window of every screen of the display, the default screen's first; empty
// without a display.
std::vector<HWND> RootWindowsOfDisplay();

// A child of the root window as the server describes it; the sides include its border.
struct TWindowBox {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool Viewable = false; // mapped, its ancestors too, and not input-only
};

// True when one viewable window covers all of a screen of width x height.
bool CoversScreen(const std::vector<TWindowBox>& windows, int width, int height);

// Watches the root window's children on a connection of its own, for a wallpaper that draws
// only while something of it can be seen.
class TRootWatch {
public:
    // Null when the display cannot be reached.
    static std::unique_ptr<TRootWatch> Open(HWND root);
    ~TRootWatch();
    TRootWatch(const TRootWatch&) = delete;
    TRootWatch& operator=(const TRootWatch&) = delete;

    HWND Root() const { return FRoot; }
    // Whether a window hides the whole root window now. Asks the server again only after it
    // reported a change of the root's children or size; never waits.
    bool Covered();
    // True once after the server said part of the root window must be drawn again (a window
    // over it went or moved): the picture there is gone.
    bool TakeExposed();

private:
    TRootWatch() = default;
    _XDisplay* FDisplay = nullptr;
    unsigned long FRoot = 0;
    void ReadEvents();
    bool FStale = true;
    bool FExposed = false;
    bool FCovered = false;
};
