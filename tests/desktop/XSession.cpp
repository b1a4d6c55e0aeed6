/*
 * Acts on an X server as a client of its own: it makes windows and other resources, lists the
 * root's children and turns window contents into 0xRRGGBB pixels. Methods that change something
 * end with XSync, so an id is known to the server before the test passes it to another process. X
 * errors are swallowed, so listing and capturing show a failure as an empty result. What a session
 * creates goes away with its connection.
 */
#include "tests/desktop/XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace {
// The saver makes and destroys windows while the test looks at them: a window gone between
// listing and asking is an answer, not the end of the test (Xlib's own handler exits).
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
} // namespace

TXSession::TXSession(const std::string& display) : FDisplay(XOpenDisplay(display.c_str())) {
    // The handler belongs to the process, not to this connection, and stays set after the session
    // ends.
    XSetErrorHandler(IgnoreXError);
}

TXSession::~TXSession() {
    // XFreeGC sends a request, so it has to run before the connection closes.
    for (GC gc : FGraphicsContexts) XFreeGC(FDisplay, gc);
    if (FDisplay) XCloseDisplay(FDisplay);
}

unsigned long TXSession::CreateWindow(int width, int height, uint32_t background, int x, int y) {
    const int screen = DefaultScreen(FDisplay);
    const Window window = XCreateSimpleWindow(FDisplay, RootWindow(FDisplay, screen), x, y,
                                              unsigned(width), unsigned(height), 0, 0, background);
    // Selected before mapping: otherwise MapNotify might never be delivered and the loop below
    // would wait forever.
    XSelectInput(FDisplay, window, StructureNotifyMask);
    XMapWindow(FDisplay, window);
    for (XEvent event;;) {
        XWindowEvent(FDisplay, window, StructureNotifyMask, &event);
        if (event.type == MapNotify) break;
    }
    XSync(FDisplay, False);
    return window;
}

void TXSession::Resize(unsigned long window, int width, int height) {
    XResizeWindow(FDisplay, window, unsigned(width), unsigned(height));
    XSync(FDisplay, False);
}

unsigned long TXSession::CreateInputOnlyWindow(int width, int height) {
    XSetWindowAttributes attributes{};
    // An InputOnly window must have border width 0 and depth 0, or the server rejects it. The
    // value mask is 0, so the attributes are not read.
    const Window window =
        XCreateWindow(FDisplay, DefaultRootWindow(FDisplay), 0, 0, unsigned(width),
                      unsigned(height), 0, 0, InputOnly, CopyFromParent, 0, &attributes);
    XMapWindow(FDisplay, window);
    XSync(FDisplay, False);
    return window;
}

unsigned long TXSession::CreatePixmap(int width, int height) {
    const int screen = DefaultScreen(FDisplay);
    const Pixmap pixmap = XCreatePixmap(FDisplay, RootWindow(FDisplay, screen), unsigned(width),
                                        unsigned(height), unsigned(DefaultDepth(FDisplay, screen)));
    XSync(FDisplay, False);
    return pixmap;
}

unsigned long TXSession::CreateGraphicsContext() {
    const GC gc = XCreateGC(FDisplay, DefaultRootWindow(FDisplay), 0, nullptr);
    // The caller gets only the id, while the destructor needs the GC itself to free it.
    FGraphicsContexts.push_back(gc);
    XFlushGC(FDisplay, gc);
    XSync(FDisplay, False);
    return XGContextFromGC(gc);
}

void TXSession::DestroyWindow(unsigned long window) {
    XDestroyWindow(FDisplay, window);
    XSync(FDisplay, False);
}

std::vector<unsigned long> TXSession::TopLevelWindows() {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<unsigned long> windows;
    if (XQueryTree(FDisplay, DefaultRootWindow(FDisplay), &root, &parent, &children, &count)) {
        windows.assign(children, children + count);
        if (children) XFree(children);
    }
    // Sorting by id gives up the stacking order but makes two listings comparable. MappedWindowsAt
    // queries the tree itself because it needs that order.
    std::sort(windows.begin(), windows.end());
    return windows;
}

std::vector<unsigned long> TXSession::MappedWindowsAt(int x, int y) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<unsigned long> windows;
    if (!XQueryTree(FDisplay, DefaultRootWindow(FDisplay), &root, &parent, &children, &count))
        return windows;
    // Testing before the decrement keeps the unsigned index from wrapping: a count of 3 visits 2,
    // 1, 0, and a count of 0 visits nothing.
    for (unsigned i = count; i-- > 0;) { // the tree lists the bottom window first
        XWindowAttributes a{};
        if (!XGetWindowAttributes(FDisplay, children[i], &a) || a.map_state != IsViewable) continue;
        // The right and bottom edges are exclusive: a window at 10 with width 20 takes in columns
        // 10 to 29.
        if (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height)
            windows.push_back(children[i]);
    }
    if (children) XFree(children);
    return windows;
}

std::vector<TPlace> TXSession::MappedTopLevelPlaces() {
    std::vector<TPlace> places;
    XGrabServer(FDisplay); // one moment's windows, not a mix of two
    for (const unsigned long window : TopLevelWindows()) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(FDisplay, window, &a) && a.map_state == IsViewable)
            places.push_back({a.x, a.y, a.width, a.height});
    }
    // The sync below sends this out at once. Left in Xlib's buffer, it would keep the other
    // clients blocked.
    XUngrabServer(FDisplay);
    XSync(FDisplay, False);
    return places;
}

std::vector<std::string> TXSession::WindowStates(unsigned long window) {
    std::vector<std::string> names;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom state = XInternAtom(FDisplay, "_NET_WM_STATE", False);
    // The length is in 32-bit units, so at most 64 atoms are read. A window without the property
    // still gives Success, but with null data, hence the second check.
    if (XGetWindowProperty(FDisplay, window, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) != Success ||
        !data)
        return names;
    // Xlib hands out format-32 items as an array of long, even where long has 64 bits, so stepping
    // by 32-bit integers would misread them.
    const auto* atoms = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; i < count && format == 32; ++i) {
        char* name = XGetAtomName(FDisplay, Atom(atoms[i]));
        if (name) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    XFree(data);
    return names;
}

int TXSession::RootWidth() {
    XWindowAttributes a{};
    XGetWindowAttributes(FDisplay, DefaultRootWindow(FDisplay), &a);
    return a.width;
}

TImage TXSession::Capture(unsigned long window) {
    TImage image;
    if (window == 0) window = DefaultRootWindow(FDisplay);
    XWindowAttributes a{};
    // An unmapped window (or one under an unmapped parent) has no pixels to read.
    if (!XGetWindowAttributes(FDisplay, window, &a) || a.map_state != IsViewable) return image;
    // The window may go away after the attributes were read; the result is then null and the image
    // stays empty.
    XImage* x = XGetImage(FDisplay, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes,
                          ZPixmap);
    if (!x) return image;
    image.Width = a.width;
    image.Height = a.height;
    image.Pixels.resize(size_t(a.width) * size_t(a.height));
    for (int y = 0; y < a.height; ++y)
        for (int px = 0; px < a.width; ++px) {
            const unsigned long p = XGetPixel(x, px, y);
            // TrueColor on every server the tests start: red, green, blue masks, of 8 bits
            // a channel or (at depth 30) 10, whose top 8 are taken.
            const auto channel = [p](unsigned long mask) {
                unsigned long v = p & mask;
                // Shifts mask and value together until the channel starts at bit 0: with mask
                // 0xFF00, pixel 0x123456 gives 0x3400 and then 0x34. The check for a zero mask
                // keeps this from looping forever.
                while (mask && !(mask & 1)) {
                    mask >>= 1;
                    v >>= 1;
                }
                // Drops the low bits of wider channels: a 10-bit mask 0x3FF takes two shifts to
                // reach 0xFF, so 0x2A8 becomes 0xAA.
                for (; mask > 0xFF; mask >>= 1) v >>= 1;
                return uint32_t(v & 0xFF);
            };
            image.Pixels[size_t(y) * size_t(a.width) + size_t(px)] =
                channel(x->red_mask) << 16 | channel(x->green_mask) << 8 | channel(x->blue_mask);
        }
    XDestroyImage(x);
    return image;
}

bool TXSession::KeyboardFree(unsigned long window) {
    // Finds out by really taking the keyboard, and gives it back at once so that the check does
    // not block the next client. The grab also fails on a window that is not viewable, so false
    // does not prove that somebody else holds the keyboard.
    const int result =
        XGrabKeyboard(FDisplay, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabSuccess) XUngrabKeyboard(FDisplay, CurrentTime);
    XSync(FDisplay, False);
    return result == GrabSuccess;
}
