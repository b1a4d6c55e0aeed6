#pragma once
// Which display server the saver's windows go to. A daemon's window is always an X11
// window; otherwise a Wayland session is drawn in natively, and SDL's own SDL_VIDEODRIVER
// ("x11" or "wayland") forces either.

#include <optional>
#include <string>

enum class TDisplayServer { X11, Wayland };

struct TDisplayServerChoice {
    TDisplayServer Server = TDisplayServer::X11;
    // Chosen because WAYLAND_DISPLAY is set, not asked for: should the compositor not
    // answer, X11 is tried instead.
    bool MayFallBackToX11 = false;
};

// daemonWindow: a daemon named a window to draw in (--window-id, XSCREENSAVER_WINDOW).
// waylandDisplay and videoDriver are the values of WAYLAND_DISPLAY and SDL_VIDEODRIVER, or
// null. Any other driver SDL_VIDEODRIVER names (a test's "dummy") keeps the X11 rules.
TDisplayServerChoice ChooseDisplayServer(bool daemonWindow, const char* waylandDisplay,
                                         const char* videoDriver);

// The file whose lock the one saver of a Wayland session holds: in the user's runtime
// folder, named after the compositor's socket. None without a runtime folder.
std::optional<std::string> WaylandSaverLockPath(const char* runtimeDir, const char* waylandDisplay);
