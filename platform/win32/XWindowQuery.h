#pragma once
// Questions about any X11 window by its id, on a connection of our own: does it exist, and
// is it viewable (mapped, with every ancestor mapped). A bogus id answers false.

#include "base/WinTypes.h"

#include <memory>

struct _XDisplay;

struct TXDisplayCloser {
    void operator()(_XDisplay* display) const;
};
using TXDisplay = std::unique_ptr<_XDisplay, TXDisplayCloser>;

// A connection to the display DISPLAY names; null when there is none.
TXDisplay OpenXDisplay();

class TXWindowQuery {
public:
    bool WindowExists(HWND window);
    // Whether an X server answers on DISPLAY (asked once, on the first question).
    bool Connected() { return Connection() != nullptr; }
    bool Viewable(HWND window);

private:
    // Opened on first use and kept: the preview asks again and again while it waits.
    _XDisplay* Connection();
    TXDisplay FDisplay;
    bool FTried = false;
};
