#include "vcl/app/FormWindow.h"

#include "win32/XErrorTrap.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <string_view>

namespace {

struct TNativeWindow {
    HWND Id = 0;
    Display* X11Display = nullptr;
};

bool OnWayland() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) == "wayland";
}

TNativeWindow NativeOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return {HWND(info.info.x11.window), info.info.x11.display};
    return {HWND(SDL_GetWindowID(window)), nullptr};
}

// Black until a presenter draws: the server clears the window to its background pixel.
void PaintBlack(const TNativeWindow& native) {
    if (!native.X11Display) return;
    Display* d = native.X11Display;
    XSetWindowBackground(d, ::Window(native.Id), BlackPixel(d, DefaultScreen(d)));
    XClearWindow(d, ::Window(native.Id));
    XFlush(d);
}

// Full screen asked of the window manager in the window's state before it is mapped, the
// way a manager reads it when it takes a new window on: covering its monitor, above panels.
// SDL's own full-screen flag asks again once the window is mapped and then polls up to
// 100 ms for the manager's answer, which never comes on a server without one.
bool AskFullScreenWhenMapped(const TNativeWindow& native) {
    if (!native.X11Display) return false;
    Display* d = native.X11Display;
    const ::Window id = ::Window(native.Id);
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom fullScreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    std::vector<Atom> states;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, id, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (type == XA_ATOM && format == 32) {
            const auto* atoms = reinterpret_cast<const long*>(data); // 32-bit items come as longs
            for (unsigned long i = 0; i < count; ++i) states.push_back(Atom(atoms[i]));
        }
        XFree(data);
    }
    if (std::find(states.begin(), states.end(), fullScreen) == states.end())
        states.push_back(fullScreen);
    // SDL keeps its own states (skip taskbar and pager) in this property; they stay.
    XChangeProperty(d, id, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));
    XFlush(d);
    return true;
}

// SDL reports no destruction of a window it did not make; structure events on it tell us.
// False when the window is already gone, so no such event would ever come.
bool WatchForeignWindow(const TNativeWindow& native) {
    if (!native.X11Display) return true;
    Display* d = native.X11Display;
    TXErrorTrap trap(d);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, ::Window(native.Id), &attributes) || trap.Failed()) return false;
    XSelectInput(d, ::Window(native.Id), attributes.your_event_mask | StructureNotifyMask);
    return !trap.Failed();
}

// Asked on a connection of our own before SDL adopts the window: SDL takes the window's
// attributes without looking whether the id names a window at all, and then draws into
// whatever it found. Empty when the window can be drawn in.
std::string WhyNotDrawable(HWND foreign) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return "cannot open the display";
    std::string reason;
    {
        TXErrorTrap trap(d);
        XWindowAttributes attributes{};
        const Status ok = XGetWindowAttributes(d, ::Window(foreign), &attributes);
        if (!ok || trap.Failed())
            reason = "there is no such window";
        else if (attributes.c_class == InputOnly)
            reason = "it is an input-only window";
    }
    XCloseDisplay(d);
    return reason;
}

} // namespace

TFormWindow::TFormWindow(SDL_Window* window, bool foreign) : FWindow(window), FForeign(foreign) {}

HWND TFormWindow::Native() const { return NativeOf(FWindow).Id; }

bool TFormWindow::HoldKeyboard(bool hold) {
    const TNativeWindow native = NativeOf(FWindow);
    if (!native.X11Display) {
        SDL_SetWindowKeyboardGrab(FWindow, hold ? SDL_TRUE : SDL_FALSE);
        return true;
    }
    // Our own active grab, not SDL's: SDL lets its grab go whenever the window loses the
    // input focus, and any client may move the focus. Key events then come to this window
    // through SDL's connection whichever window has the focus.
    Display* d = native.X11Display;
    if (!hold) {
        XUngrabKeyboard(d, CurrentTime);
        XFlush(d);
        return true;
    }
    return XGrabKeyboard(d, ::Window(native.Id), False, GrabModeAsync, GrabModeAsync,
                         CurrentTime) == GrabSuccess;
}

TFormWindow::~TFormWindow() {
    // SDL destroys only windows it created; an adopted one is merely released.
    if (FWindow) SDL_DestroyWindow(FWindow);
}

std::vector<std::unique_ptr<TFormWindow>> TFormWindow::CoverDisplays(const std::string& title,
                                                                     std::string& error) {
    std::vector<std::unique_ptr<TFormWindow>> windows;
    const int displays = SDL_GetNumVideoDisplays();
    if (displays < 1) {
        error = SDL_GetError();
        return windows;
    }
    for (int i = 0; i < displays; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        // At the display's bounds in its own mode (never a mode change), full screen above
        // panels once a window manager maps it. A Wayland compositor places windows itself
        // and gives their size in logical units: the window goes full screen on the display
        // given by number, and asks for the output's real pixels.
        const bool wayland = OnWayland();
        const int x = wayland ? int(SDL_WINDOWPOS_UNDEFINED_DISPLAY(i)) : bounds.x;
        const int y = wayland ? int(SDL_WINDOWPOS_UNDEFINED_DISPLAY(i)) : bounds.y;
        SDL_Window* window =
            SDL_CreateWindow(title.c_str(), x, y, bounds.w, bounds.h,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR |
                                 (wayland ? SDL_WINDOW_ALLOW_HIGHDPI : 0));
        if (!window) {
            error = SDL_GetError();
            continue;
        }
        auto formWindow = std::unique_ptr<TFormWindow>(new TFormWindow(window, false));
        const TNativeWindow native = NativeOf(window);
        if (!AskFullScreenWhenMapped(native))
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP); // not X11
        PaintBlack(native);
        windows.push_back(std::move(formWindow));
    }
    if (!windows.empty()) error.clear();
    return windows;
}

std::unique_ptr<TFormWindow> TFormWindow::Adopt(HWND foreign, std::string& error) {
    InstallXErrorHandler(); // the daemon may destroy its window under us
    if (SDL_GetCurrentVideoDriver() && std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
        error = WhyNotDrawable(foreign);
        if (!error.empty()) return nullptr;
    }
    SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(foreign));
    if (!window) {
        error = SDL_GetError();
        return nullptr;
    }
    auto adopted = std::unique_ptr<TFormWindow>(new TFormWindow(window, true));
    if (!WatchForeignWindow(NativeOf(window))) {
        error = "there is no such window"; // it went away while we took it over
        return nullptr;
    }
    return adopted;
}
