#pragma once
// `ostrelle --idle TIME`: stays running and starts the saver whenever the user has been idle
// for TIME, and ends that saver (its own child, no other process) as soon as the user is
// back, by a key or by a move of the mouse. For desktops with no idle daemon that runs
// programs (GNOME, KDE Plasma), and for any compositor with idle notifications.

#include <string>
#include <vector>

struct TIdleWatchPlan {
    int IdleSeconds = 600;
    std::string Program;                  // the saver to run: this program's own file
    std::vector<std::string> SaverArgs;   // its arguments after the program name
    const char* WaylandDisplay = nullptr; // WAYLAND_DISPLAY, or null
};

// Watches until SIGTERM or SIGINT (which end the running saver too) or until the source of
// idle times goes away. Where there is none, says so in one line on standard error.
void RunIdleWatch(const TIdleWatchPlan& plan);
