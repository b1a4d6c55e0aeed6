#include "vcl/app/MessageBox.h"

#include "vcl/app/SignalBridge.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <wayland-client-core.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
constexpr UINT kIconError = 0x10; // MB_ICONERROR
constexpr int kOk = 1;            // IDOK

// SDL shows the box from a forked copy of this process and waits for it. That copy must go
// when we do, or a box would stay on the screen after the saver ended.
volatile sig_atomic_t BoxShowing = 0;
pid_t BoxOwner = 0;

void TieBoxToOwner() {
    if (!BoxShowing) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != BoxOwner) _exit(0); // the owner ended before the tie was made
}

// Whether a box can reach the user at all. Without a video part of its own up, SDL tries its
// X11 box and then hands the box to zenity where that is installed; zenity that finds no
// display fails with the same status as a box the user closed, so SDL would take it for a
// box shown and the message would be lost. So SDL gets the box only where an X server or a
// Wayland compositor takes a connection.
bool ABoxCanShow() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true; // its own X11 box, on the display it holds
    const char* x11 = std::getenv("DISPLAY");
    if (x11 && *x11) {
        if (Display* display = XOpenDisplay(nullptr)) {
            XCloseDisplay(display);
            return true;
        }
    }
    // Only a compositor named in the environment: libwayland guesses one otherwise, and
    // says so on standard error when the runtime folder is missing.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!wayland || !*wayland || (*wayland != '/' && (!runtime || !*runtime))) return false;
    if (wl_display* compositor = wl_display_connect(wayland)) {
        wl_display_disconnect(compositor);
        return true;
    }
    return false;
}

} // namespace

int ShowMessageBox(SDL_Window* owner, const std::string& text, const std::string& caption,
                   UINT type) {
    const Uint32 flags = (type & 0xF0u) == kIconError ? Uint32(SDL_MESSAGEBOX_ERROR) : 0u;
    const std::string line = caption + ": " + text + "\n";
    // Asked to end already (nobody is there to read it), or nowhere to show it.
    if (TSignalBridge::RequestPending() || !ABoxCanShow()) {
        std::fputs(line.c_str(), stderr);
        return kOk;
    }
    static std::once_flag tie;
    std::call_once(tie, [] { pthread_atfork(nullptr, nullptr, TieBoxToOwner); });
    BoxOwner = getpid();
    BoxShowing = 1;
    TSignalBridge::EndAtOnceWith(line.c_str());
    // SDL opens a connection of its own for the box, with or without its video started.
    const int shown = SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), owner);
    TSignalBridge::EndAtOnceWith(nullptr);
    BoxShowing = 0;
    if (shown != 0) std::fputs(line.c_str(), stderr);
    return kOk;
}
