/*
 * Finds root windows by id and judges whether a single child window hides one of them. TRootWatch
 * lets the server's events decide when that judgement is out of date: ReadEvents sorts them into
 * two flags, TakeExposed clears one, and Covered clears the other before it measures the children
 * again. Between changes Covered returns its stored answer without a round of requests.
 */
#include "x11/RootWindow.h"

#include <X11/Xlib.h>

std::optional<HWND> RootWindowOfDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    // The id belongs to the server, so it stays usable after this connection closes.
    const HWND root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

std::vector<HWND> RootWindowsOfDisplay() {
    std::vector<HWND> roots;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return roots;
    roots.push_back(DefaultRootWindow(display));
    for (int screen = 0; screen < ScreenCount(display); ++screen)
        if (screen != DefaultScreen(display)) roots.push_back(RootWindow(display, screen));
    XCloseDisplay(display);
    return roots;
}

bool CoversScreen(const std::vector<TWindowBox>& windows, int width, int height) {
    // One box must cover the screen alone; two halves side by side do not count. On 1920 by 1080,
    // a box at -2, -2 sized 1924 by 1084 does, as it reaches 1922 and 1082.
    for (const TWindowBox& box : windows)
        if (box.Viewable && box.X <= 0 && box.Y <= 0 && box.X + box.Width >= width &&
            box.Y + box.Height >= height)
            return true;
    return false;
}

std::unique_ptr<TRootWatch> TRootWatch::Open(HWND root) {
    std::unique_ptr<TRootWatch> watch(new TRootWatch());
    watch->FDisplay = XOpenDisplay(nullptr);
    if (!watch->FDisplay) return nullptr;
    watch->FRoot = root;
    // Children mapped, unmapped, moved, made or gone, the screen's own size, and the parts to
    // draw again (SDL asks for no exposures of a window it did not make).
    XSelectInput(watch->FDisplay, root,
                 SubstructureNotifyMask | StructureNotifyMask | ExposureMask);
    return watch;
}

TRootWatch::~TRootWatch() {
    // Null when Open failed to connect and drops the half-made watch.
    if (FDisplay) XCloseDisplay(FDisplay);
}

void TRootWatch::ReadEvents() {
    while (XPending(FDisplay) > 0) {
        XEvent event;
        XNextEvent(FDisplay, &event);
        // Both flags are fed from one queue, so whichever public method reads it keeps the news
        // meant for the other.
        if (event.type == Expose)
            FExposed = true;
        else
            FStale = true;
    }
}

bool TRootWatch::TakeExposed() {
    ReadEvents();
    const bool exposed = FExposed;
    FExposed = false;
    return exposed;
}

bool TRootWatch::Covered() {
    ReadEvents();
    if (!FStale) return FCovered;
    // Cleared before the requests, so a change that arrives during them marks the answer stale
    // again at the next call.
    FStale = false;
    XWindowAttributes rootAttributes;
    // A failed request counts as not covered, and that answer stands until the next event.
    if (!XGetWindowAttributes(FDisplay, FRoot, &rootAttributes)) return FCovered = false;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<TWindowBox> boxes;
    if (XQueryTree(FDisplay, FRoot, &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            // A window gone since the listing is simply left out (the error trap answers).
            if (!XGetWindowAttributes(FDisplay, children[i], &attributes)) continue;
            // X gives the outer corner but a width without the border: 100 wide with a border of 2
            // takes up 104.
            const int border = attributes.border_width;
            boxes.push_back(
                {attributes.x, attributes.y, attributes.width + 2 * border,
                 attributes.height + 2 * border,
                 attributes.map_state == IsViewable && attributes.c_class == InputOutput});
        }
        if (children) XFree(children);
    }
    FCovered = CoversScreen(boxes, rootAttributes.width, rootAttributes.height);
    return FCovered;
}
