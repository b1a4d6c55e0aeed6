#include "vcl/app/MessageBox.h"

#include "vcl/app/SignalBridge.h"
#include "x11/XMessageBox.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <wayland-client-core.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr UINT kIconError = 0x10; // MB_ICONERROR
constexpr int kOk = 1;            // IDOK

// The box is shown from a forked copy of this process (ours on X11, zenity's through SDL
// elsewhere), which we wait for. That copy must go when we do, or a box would stay on the
// screen after the saver ended.
volatile sig_atomic_t BoxShowing = 0;
pid_t BoxOwner = 0;

void TieBoxToOwner() {
    if (!BoxShowing) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != BoxOwner) _exit(0); // the owner ended before the tie was made
}

enum class TBoxPlace { Nowhere, OnX11, OnWayland };

// Where a box can reach the user. On X11 the box is our own (SDL's draws no icon). Elsewhere
// SDL tries its X11 box and then hands the box to zenity where that is installed; zenity that
// finds no display fails with the same status as a box the user closed, so SDL would take it
// for a box shown and the message would be lost: SDL gets it only where a Wayland compositor
// named in the environment takes a connection.
TBoxPlace WhereABoxCanShow() {
    const char* x11 = std::getenv("DISPLAY");
    if (x11 && *x11) {
        if (Display* display = XOpenDisplay(nullptr)) {
            XCloseDisplay(display);
            return TBoxPlace::OnX11;
        }
    }
    // Only a compositor named in the environment: libwayland guesses one otherwise, and
    // says so on standard error when the runtime folder is missing.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!wayland || !*wayland || (*wayland != '/' && (!runtime || !*runtime)))
        return TBoxPlace::Nowhere;
    if (wl_display* compositor = wl_display_connect(wayland)) {
        wl_display_disconnect(compositor);
        return TBoxPlace::OnWayland;
    }
    return TBoxPlace::Nowhere;
}

unsigned long XWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Our X11 box, from a child of its own as SDL's was: true once the user closed it.
bool ShowOnX11(const TXMessageBox& box) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // A window manager's refusal (of the focus, say) is no reason to lose the box.
        XSetErrorHandler(IgnoreXError);
        _exit(ShowXMessageBox(box) ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int ShowMessageBox(SDL_Window* owner, const std::string& text, const std::string& caption,
                   UINT type) {
    const bool errorIcon = (type & 0xF0u) == kIconError;
    const std::string line = caption + ": " + text + "\n";
    // Asked to end already (nobody is there to read it), or nowhere to show it.
    const TBoxPlace place =
        TSignalBridge::RequestPending() ? TBoxPlace::Nowhere : WhereABoxCanShow();
    if (place == TBoxPlace::Nowhere) {
        std::fputs(line.c_str(), stderr);
        return kOk;
    }
    static std::once_flag tie;
    std::call_once(tie, [] { pthread_atfork(nullptr, nullptr, TieBoxToOwner); });
    BoxOwner = getpid();
    BoxShowing = 1;
    TSignalBridge::EndAtOnceWith(line.c_str());
    bool shown;
    if (place == TBoxPlace::OnX11)
        shown = ShowOnX11({caption, text, errorIcon, XWindowOf(owner)});
    else
        shown = SDL_ShowSimpleMessageBox(errorIcon ? Uint32(SDL_MESSAGEBOX_ERROR) : 0u,
                                         caption.c_str(), text.c_str(), owner) == 0;
    TSignalBridge::EndAtOnceWith(nullptr);
    BoxShowing = 0;
    if (!shown) std::fputs(line.c_str(), stderr);
    return kOk;
}
