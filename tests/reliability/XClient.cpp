/*
 * Works on one X server through a connection that lasts as long as the object; without a
 * connection each public method returns at once with 0, false or an empty result. Xlib delivers
 * protocol errors through one handler for the whole process, so the window lookups and the sent
 * key install a handler that sets a shared flag, then put the former one back. An XSync before
 * that restore makes errors still on their way reach the right handler. Because flag and handler
 * are shared, two threads must not run these methods at the same time.
 */
#include "tests/reliability/XClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// Set by the error handler while a query runs; Xlib's default handler would end the process.
bool GotError = false;
int NoteError(Display*, XErrorEvent*) {
    GotError = true;
    return 0;
}

} // namespace

// WM_NAME as its bytes, whatever its type (toolkits store UTF-8 there, which XFetchName
// does not hand back).
std::string TXClient::NameOf(unsigned long window) {
    // Runs under the handler its caller installed: a window destroyed in the meantime raises an
    // error here and simply yields an empty name.
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string name;
    // The length counts 32-bit units, so at most 4,096 bytes of a name are read and a longer one
    // is cut.
    if (XGetWindowProperty(FDisplay, Window(window), XA_WM_NAME, 0, 1024, False, AnyPropertyType,
                           &type, &format, &items, &remaining, &data) == Success &&
        data != nullptr) {
        // Items are counted in units of the format, so they equal bytes only for format 8; other
        // formats leave the name empty, yet the buffer must still be freed.
        if (format == 8) name.assign(reinterpret_cast<const char*>(data), items);
        XFree(data);
    }
    return name;
}

TXClient::TXClient(const std::string& display) : FDisplay(XOpenDisplay(display.c_str())) {}

TXClient::~TXClient() {
    if (FDisplay) XCloseDisplay(FDisplay);
}

unsigned long TXClient::CreateMappedWindow(int width, int height) {
    if (!FDisplay) return 0;
    const int screen = DefaultScreen(FDisplay);
    const Window window = XCreateSimpleWindow(
        FDisplay, RootWindow(FDisplay, screen), 10, 10, unsigned(width), unsigned(height), 0,
        BlackPixel(FDisplay, screen), WhitePixel(FDisplay, screen));
    // Must come before the mapping: without this mask no MapNotify would arrive and the loop below
    // would wait forever.
    XSelectInput(FDisplay, window, StructureNotifyMask);
    XMapWindow(FDisplay, window);
    for (XEvent event;;) {
        XNextEvent(FDisplay, &event);
        if (event.type == MapNotify && event.xmap.window == window) break;
    }
    return window;
}

bool TXClient::WindowExists(unsigned long window) {
    if (!FDisplay) return false;
    // Lets errors of earlier requests go to the previous handler, so they are not taken for a
    // missing window.
    XSync(FDisplay, False);
    GotError = false;
    auto* previous = XSetErrorHandler(NoteError);
    XWindowAttributes attributes;
    const Status status = XGetWindowAttributes(FDisplay, Window(window), &attributes);
    XSync(FDisplay, False);
    XSetErrorHandler(previous);
    return status != 0 && !GotError;
}

bool TXClient::Viewable(unsigned long window) {
    if (!FDisplay) return false;
    GotError = false;
    auto* previous = XSetErrorHandler(NoteError);
    XWindowAttributes attributes;
    const Status status = XGetWindowAttributes(FDisplay, Window(window), &attributes);
    XSync(FDisplay, False);
    XSetErrorHandler(previous);
    // A mapped window under an unmapped parent reports IsUnviewable and so gives false.
    return status != 0 && !GotError && attributes.map_state == IsViewable;
}

std::vector<std::pair<unsigned long, std::string>> TXClient::TopLevelWindows() {
    std::vector<std::pair<unsigned long, std::string>> found;
    if (!FDisplay) return found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    GotError = false;
    auto* previous = XSetErrorHandler(NoteError);
    if (XQueryTree(FDisplay, DefaultRootWindow(FDisplay), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            // A window that vanishes after the tree query stays in the list with an empty name.
            found.emplace_back(children[i], NameOf(children[i]));
        }
        if (children) XFree(children);
    }
    XSync(FDisplay, False);
    XSetErrorHandler(previous);
    return found;
}

void TXClient::PressReturn(unsigned long window) {
    if (!FDisplay) return;
    auto* previous = XSetErrorHandler(NoteError);
    XKeyEvent key{};
    key.display = FDisplay;
    key.window = Window(window);
    key.root = DefaultRootWindow(FDisplay);
    key.subwindow = None;
    key.time = CurrentTime;
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(FDisplay, XK_Return);
    for (const int type : {KeyPress, KeyRelease}) {
        key.type = type;
        XEvent event{};
        event.xkey = key;
        XSendEvent(FDisplay, Window(window), True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   &event);
    }
    XSync(FDisplay, False);
    XSetErrorHandler(previous);
}

unsigned long TXClient::CreateKeyWindow(int width, int height) {
    const unsigned long window = CreateMappedWindow(width, height);
    if (window) {
        // XSelectInput replaces the whole mask, so the structure events are named again; the sync
        // puts it in force before another client can send a key.
        XSelectInput(FDisplay, Window(window), StructureNotifyMask | KeyPressMask);
        XSync(FDisplay, False);
    }
    return window;
}

void TXClient::Focus(unsigned long window) {
    if (!FDisplay) return;
    // The window must be viewable by now, or the server answers with an error, and no handler is
    // installed here.
    XSetInputFocus(FDisplay, Window(window), RevertToParent, CurrentTime);
    XSync(FDisplay, False);
}

int TXClient::KeyPresses(unsigned long window) {
    if (!FDisplay) return 0;
    XSync(FDisplay, False);
    XEvent event;
    while (XCheckTypedWindowEvent(FDisplay, Window(window), KeyPress, &event)) ++FKeyPresses;
    return FKeyPresses;
}

bool TXClient::GrabKeyboard(unsigned long window) {
    if (!FDisplay) return false;
    // Anything but GrabSuccess, such as a grab held by another client, gives false.
    const bool ok = XGrabKeyboard(FDisplay, Window(window), False, GrabModeAsync, GrabModeAsync,
                                  CurrentTime) == GrabSuccess;
    XSync(FDisplay, False);
    return ok;
}

void TXClient::UngrabKeyboard() {
    if (!FDisplay) return;
    XUngrabKeyboard(FDisplay, CurrentTime);
    XSync(FDisplay, False);
}
