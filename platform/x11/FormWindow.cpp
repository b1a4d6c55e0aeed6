#include "x11/FormWindow.h"

#include "win32/XErrorTrap.h"
#include "x11/SysWmEvents.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace {

struct TNativeWindow {
    HWND Id = 0;
    Display* X11Display = nullptr;
};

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

// What can be seen of the window reaches us as raw events: its map state and, since SDL2
// selects none, its visibility. Our own mask on it, another client's window too. SDL asks
// a window it did not make for no exposures either; without them a daemon's window that was
// covered (its unlock dialog) would keep the hole, since frames send only what changed.
void WatchSight(const TNativeWindow& native, TWindowSight& sight) {
    if (!native.X11Display) return;
    Display* d = native.X11Display;
    TXErrorTrap trap(d);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, ::Window(native.Id), &attributes) || trap.Failed()) return;
    XSelectInput(d, ::Window(native.Id),
                 attributes.your_event_mask | VisibilityChangeMask | StructureNotifyMask |
                     ExposureMask);
    XFlush(d);
    sight.Mapped = attributes.map_state != IsUnmapped;
}

} // namespace

TFormWindow::TFormWindow(SDL_Window* window, bool foreign) : FWindow(window), FForeign(foreign) {
    WatchSight(NativeOf(window), FSight);
    // Our own windows are mapped by Show; until then nothing is drawn anyway.
    if (!foreign) FSight.Mapped = true;
    EnableSysWmEvents();
}

void TFormWindow::NoteSight(const TSightChange& change) {
    if (change.Mapped) FSight.Mapped = *change.Mapped;
    if (change.Visibility) FSight.Visibility = *change.Visibility;
}

TDpmsReading TFormWindow::ReadDpms() const { return ::ReadDpms(NativeOf(FWindow).X11Display); }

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

namespace {
int LeftWithSdl = 0;
} // namespace

bool TFormWindow::SdlHasDisplay(int timeoutMs) {
    const Uint32 start = SDL_GetTicks();
    while (SDL_GetNumVideoDisplays() < 1) {
        if (SDL_GetTicks() - start >= Uint32(timeoutMs)) return false;
        SDL_Delay(10);
        SDL_PumpEvents(); // SDL reads the server's news of its outputs here
    }
    return true;
}

int TFormWindow::WindowsLeftWithSdl() { return LeftWithSdl; }

TFormWindow::~TFormWindow() {
    // SDL destroys only windows it created; an adopted one is merely released, and one of
    // CoverMonitor goes with the connection that made it.
    if (FWindow) {
        // Asked without reading events: what SDL would read while the last outputs are off
        // (the focus moving as the saver lets the keyboard go) is itself more than it copes
        // with then. A form following the monitors has waited for SDL already.
        if (SDL_GetNumVideoDisplays() > 0)
            SDL_DestroyWindow(FWindow);
        else
            ++LeftWithSdl;
    }
    if (FConnection && FXWindow) {
        XDestroyWindow(FConnection, ::Window(FXWindow));
        XFlush(FConnection);
    }
}

void TFormWindow::Show() {
    if (FForeign) return;
    if (!FConnection) {
        SDL_ShowWindow(FWindow);
        return;
    }
    XMapRaised(FConnection, ::Window(FXWindow));
    // Mapped before SDL's connection asks for the focus or the keyboard on it.
    XSync(FConnection, False);
}

void TFormWindow::Withdraw() {
    if (FForeign) return;
    const TNativeWindow native = NativeOf(FWindow);
    if (!native.X11Display) return;
    // SDL must not hear of it: it would look up the window's display to leave full screen.
    XSelectInput(native.X11Display, ::Window(native.Id), NoEventMask);
    XUnmapWindow(native.X11Display, ::Window(native.Id));
    XFlush(native.X11Display);
}

void TFormWindow::Hide() {
    if (FForeign) return;
    if (!FConnection) {
        SDL_HideWindow(FWindow);
        return;
    }
    XUnmapWindow(FConnection, ::Window(FXWindow));
    XSync(FConnection, False);
}

namespace {

// What SDL gives the windows it makes itself, for a window of ours: a name, a class, its
// place and no decoration, read by a window manager as it takes the window on.
void DescribeToWindowManager(Display* d, ::Window id, const TMonitorArea& area,
                             const std::string& title) {
    XStoreName(d, id, title.c_str());
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    XChangeProperty(d, id, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    char name[] = "ostrelle";
    char className[] = "Ostrelle";
    XClassHint classHint{name, className};
    XSetClassHint(d, id, &classHint);
    XSizeHints size{};
    size.flags = USPosition | USSize;
    size.x = area.X;
    size.y = area.Y;
    size.width = area.Width;
    size.height = area.Height;
    XSetWMNormalHints(d, id, &size);
    const long pid = long(getpid());
    XChangeProperty(d, id, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // Motif's hints, the one way to ask for no decoration: flags (decorations), functions,
    // decorations (none), input mode, status.
    const long motif[5] = {2, 0, 0, 0, 0};
    const Atom motifHints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    XChangeProperty(d, id, motifHints, motifHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif), 5);
}

// Written once SDL has taken the window: SDL reads a full-screen state it finds on a window
// handed to it as a request to change the display's mode.
void AskForFullScreen(Display* d, ::Window id) {
    const Atom states[3] = {XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False),
                            XInternAtom(d, "_NET_WM_STATE_SKIP_TASKBAR", False),
                            XInternAtom(d, "_NET_WM_STATE_SKIP_PAGER", False)};
    long values[3];
    for (size_t i = 0; i < 3; ++i) values[i] = long(states[i]); // 32-bit items go as longs
    XChangeProperty(d, id, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), 3);
}

} // namespace

std::unique_ptr<TFormWindow> TFormWindow::SdlWindowOnScreen(const TMonitorArea& area,
                                                            const std::string& title) {
    // With no display in its list SDL2 dereferences a null display while it makes a window.
    if (SDL_GetNumVideoDisplays() < 1) return nullptr;
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), area.X, area.Y, area.Width, area.Height,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
    if (!window) return nullptr;
    auto formWindow = std::unique_ptr<TFormWindow>(new TFormWindow(window, false));
    const TNativeWindow native = NativeOf(window);
    XWindowAttributes attributes{};
    if (!native.X11Display ||
        !XGetWindowAttributes(native.X11Display, ::Window(native.Id), &attributes) ||
        XScreenNumberOfScreen(attributes.screen) != area.Screen)
        return nullptr; // on another screen: destroyed again
    formWindow->FArea = area;
    AskFullScreenWhenMapped(native);
    PaintBlack(native);
    return formWindow;
}

std::unique_ptr<TFormWindow> TFormWindow::CoverMonitor(Display* connection,
                                                       const TMonitorArea& area,
                                                       const std::string& title,
                                                       std::string& error) {
    if (!connection || area.Screen < 0 || area.Screen >= ScreenCount(connection) ||
        area.Width <= 0 || area.Height <= 0) {
        error = "no such monitor";
        return nullptr;
    }
    if (auto made = SdlWindowOnScreen(area, title)) return made;
    XSetWindowAttributes attributes{};
    // Black until a presenter draws: the server clears the window to its background.
    attributes.background_pixel = BlackPixel(connection, area.Screen);
    attributes.border_pixel = 0;
    const ::Window id =
        XCreateWindow(connection, RootWindow(connection, area.Screen), area.X, area.Y,
                      unsigned(area.Width), unsigned(area.Height), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixel | CWBorderPixel, &attributes);
    DescribeToWindowManager(connection, id, area, title);
    XSync(connection, False); // SDL looks at it on a connection of its own
    SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(id));
    if (!window) {
        error = SDL_GetError();
        XDestroyWindow(connection, id);
        XFlush(connection);
        return nullptr;
    }
    auto formWindow = std::unique_ptr<TFormWindow>(new TFormWindow(window, false));
    formWindow->FConnection = connection;
    formWindow->FXWindow = id;
    formWindow->FArea = area;
    // Full screen above panels and off the task bar once a window manager maps it.
    AskForFullScreen(connection, id);
    XFlush(connection);
    // SDL listens to a window it did not make only for what it is told: keys, the focus,
    // exposures and the window's own changes, as for a window of its own (no pointer).
    const TNativeWindow native = NativeOf(window);
    if (native.X11Display) {
        XWindowAttributes current{};
        XGetWindowAttributes(native.X11Display, id, &current);
        XSelectInput(native.X11Display, id,
                     current.your_event_mask | KeyPressMask | KeyReleaseMask | KeymapStateMask |
                         FocusChangeMask | ExposureMask | StructureNotifyMask);
        XFlush(native.X11Display);
    }
    return formWindow;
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
        // panels once a window manager maps it.
        SDL_Window* window =
            SDL_CreateWindow(title.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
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
