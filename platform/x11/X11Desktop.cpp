#include "x11/X11Desktop.h"

#include "vcl/app/KeyMap.h"
#include "win32/DisplayLoss.h"
#include "win32/XErrorTrap.h"
#include "x11/FormWindow.h"
#include "x11/SysWmEvents.h"
#include "x11/X11DesktopWindows.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// SDL's video start opens Xlib's input method, which parses the locale's compose table
// (about 0.4 MB held for the whole run) for text input, and the saver takes no text: it is
// pointed at an empty table for that call, and the user's setting is put back after.
class TNoComposeTable {
public:
    TNoComposeTable() {
        if (const char* value = std::getenv(Name)) FSaved = value;
        setenv(Name, "/dev/null", 1);
    }
    ~TNoComposeTable() {
        if (FSaved)
            setenv(Name, FSaved->c_str(), 1);
        else
            unsetenv(Name);
    }
    TNoComposeTable(const TNoComposeTable&) = delete;
    TNoComposeTable& operator=(const TNoComposeTable&) = delete;

private:
    static constexpr const char* Name = "XCOMPOSEFILE";
    std::optional<std::string> FSaved;
};

// Mouse input does nothing here; ignoring it saves waking the loop.
void IgnoreMouse() {
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL})
        SDL_EventState(type, SDL_IGNORE);
}

} // namespace

std::unique_ptr<TX11Desktop> TX11Desktop::Open(std::string& error, int wakeFd) {
    // Window handles are X11 window ids, and without a display SDL would fall back to an
    // off-screen driver that shows nothing. SDL_VIDEODRIVER in the environment still wins
    // (tests use the dummy driver).
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // Ours before SDL's: SDL keeps the handler it finds and puts it back when it closes
    // its display, so an X error still queued then (a daemon's window destroyed under
    // us) is dropped instead of reaching Xlib's default handler, which calls exit().
    InstallXErrorHandler();
    InstallDisplayLossHandler(); // a server going away while SDL connects
    const bool started = [] {
        TNoComposeTable noCompose;
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }();
    if (!started) {
        const char* sdlError = SDL_GetError();
        error = sdlError ? sdlError : "";
        return nullptr;
    }
    InstallDisplayLossHandler(); // after SDL's start, so that ours is the one in place
    IgnoreMouse();
    return std::unique_ptr<TX11Desktop>(new TX11Desktop(wakeFd));
}

std::string TX11Desktop::UnavailableReason() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return "no display";
    if (SDL_GetNumVideoDisplays() < 1) {
        const char* error = SDL_GetError();
        return std::string("no display found") + (error && *error ? std::string(": ") + error : "");
    }
    return {};
}

std::unique_ptr<IDesktopWindows> TX11Desktop::Cover(const TCoverRequest& request) {
    return std::make_unique<TX11DesktopWindows>(*this, request);
}

void TX11Desktop::Unregister(TX11DesktopWindows* windows) {
    FWindows.erase(std::remove(FWindows.begin(), FWindows.end(), windows), FWindows.end());
}

bool TX11Desktop::SdlMayStop() const { return TFormWindow::WindowsLeftWithSdl() == 0; }

HWND TX11Desktop::HandleOfSdlWindow(uint32_t sdlWindowId) const {
    if (sdlWindowId == 0) return 0;
    for (const TX11DesktopWindows* windows : FWindows)
        if (HWND handle = windows->HandleOfSdlWindow(sdlWindowId)) return handle;
    return 0;
}

void TX11Desktop::DispatchEvents(int timeoutMs, IDesktopEvents& events) {
    // SDL's own wait is woken from another thread (a timer's tick, the signal watch) by an
    // event it sends to its first window, which reaches only the client that made the
    // window: in a daemon's window it would sleep through both for the whole timeout. So
    // while there is a window the wait is on the X connection and the wake-up itself.
    Display* display = nullptr;
    for (const TX11DesktopWindows* windows : FWindows) {
        for (SDL_Window* window : windows->SdlWindows()) {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
                display = info.info.x11.display;
                break;
            }
        }
        if (display) break;
    }
    SDL_Event event;
    if (!display || FWakeFd < 0) {
        // Without a window SDL looks at its queue every millisecond while it waits.
        if (SDL_WaitEventTimeout(&event, timeoutMs)) Dispatch(event, events);
        return;
    }
    SDL_PumpEvents(); // reads whatever the connection holds: the wait below sees only news
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {FWakeFd, POLLIN, 0}};
        // Ended by its timeout (a tick is due), nothing arrived: nothing more to read.
        if (poll(fds, 2, timeoutMs) <= 0) return;
        if (fds[1].revents & POLLIN) {
            eventfd_t count = 0;
            eventfd_read(FWakeFd, &count);
        }
        SDL_PumpEvents();
    }
    // Only what is waiting now, so the server is heard again soon.
    for (int i = 0; i < 64 && SDL_PollEvent(&event); ++i)
        if (!Dispatch(event, events)) break;
}

void TX11Desktop::DispatchPending(IDesktopEvents& events) {
    DispatchSdlQueue([&](const SDL_Event& event) {
        Dispatch(event, events);
        return true;
    });
}

bool TX11Desktop::Dispatch(const SDL_Event& event, IDesktopEvents& events) {
    if (event.type == SDL_KEYDOWN) {
        if (event.key.repeat) return true; // a held key is one press
        HWND window = 0;
        if (event.key.windowID && (window = HandleOfSdlWindow(event.key.windowID)) == 0)
            return true; // a window that is not ours
        events.DesktopKeyDown(window, VirtualKeyFromSdl(event.key.keysym.sym),
                              ShiftStateFromSdl(event.key.keysym.mod));
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        if (HWND window = HandleOfSdlWindow(event.window.windowID))
            events.DesktopWindowLost(window, false);
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        events.DesktopKeyboardTaken();
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        if (HWND window = HandleOfSdlWindow(event.window.windowID))
            events.DesktopWindowExposed(window);
    } else if (event.type == SDL_SYSWMEVENT) {
        if (auto sight = SightChangeOf(event)) {
            for (TX11DesktopWindows* windows : FWindows) windows->NoteSight(*sight);
            events.DesktopSightChanged(sight->Window);
        } else if (auto destroyed = DestroyedWindowOf(event)) {
            events.DesktopWindowLost(*destroyed, true);
        }
    } else {
        return events.DesktopPosted(event);
    }
    return true;
}
