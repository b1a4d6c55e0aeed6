/*
 * Answers whether a window exists or is viewable, over a display connection opened at the first
 * question and then kept. Both queries go through ReadAttributes, which turns a missing display,
 * an impossible id or a window that is gone into false.
 */
#include "win32/XWindowQuery.h"

#include "win32/DisplayLoss.h"
#include "win32/XErrorTrap.h"

#include <X11/Xlib.h>

namespace {

// X resource ids have 29 bits; anything larger cannot name a window.
bool PlausibleWindowId(HWND window) { return window != 0 && window <= 0x1FFFFFFFu; }

bool ReadAttributes(Display* display, HWND window, XWindowAttributes& attributes) {
    if (!display || !PlausibleWindowId(window)) return false;
    TXErrorTrap trap(display);
    const Status ok = XGetWindowAttributes(display, Window(window), &attributes);
    return ok != 0 && !trap.Failed();
}

} // namespace

void TXDisplayCloser::operator()(_XDisplay* display) const { XCloseDisplay(display); }

TXDisplay OpenXDisplay() {
    // The handlers go in before the connection exists, so its first error already finds them.
    InstallXErrorHandler();
    InstallDisplayLossHandler();
    return TXDisplay(XOpenDisplay(nullptr));
}

_XDisplay* TXWindowQuery::Connection() {
    // FTried keeps a failed attempt from being repeated at each query.
    if (!FDisplay && !FTried) {
        FTried = true;
        FDisplay = OpenXDisplay();
    }
    return FDisplay.get();
}

bool TXWindowQuery::WindowExists(HWND window) {
    XWindowAttributes attributes{};
    return ReadAttributes(Connection(), window, attributes);
}

bool TXWindowQuery::Viewable(HWND window) {
    XWindowAttributes attributes{};
    // A mapped window with an unmapped ancestor is not IsViewable and gives false.
    return ReadAttributes(Connection(), window, attributes) && attributes.map_state == IsViewable;
}
