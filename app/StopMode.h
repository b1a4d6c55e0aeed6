#pragma once
// `ostrelle --stop`: ends the standalone saver of this session, the one that holds its
// one-saver claim (the Wayland lock of WAYLAND_DISPLAY's compositor, the X selections of
// DISPLAY), and no other process: not a Setup dialog, not a saver in a daemon's window.
// What an idle daemon runs when the user comes back (the saver ends on a key by itself, but
// not on a move of the mouse).

#include <optional>
#include <string>

struct TStopPlaces {
    std::optional<std::string> WaylandLockPath; // none: no Wayland session to look in
    bool X11 = false;                           // DISPLAY is set: look at its claim too
};

// Sends SIGTERM to the saver holding each claim and waits, at most two seconds, until it has
// let go: when this returns the screen is the desktop's again. No saver running is no error.
void RunStopMode(const TStopPlaces& places);
