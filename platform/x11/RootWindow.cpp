#include "x11/RootWindow.h"

#include <X11/Xlib.h>

std::optional<HWND> RootWindowOfDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    const HWND root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}
