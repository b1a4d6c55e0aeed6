#pragma once
// Where the saver may play its sea sound. Daemons run one saver per monitor and one more for
// their settings preview, often on a locked screen, and savers there are silent unless
// asked: inside a daemon's window the sound needs "--sound" on the command line. On its own
// the saver may play. Either way the stored PlaySound setting decides after this.

#include <string>
#include <vector>

// True when the arguments (the program name left out) put the saver into a daemon's window:
// "--root" or "-root", or a window-id option; daemonWindowVariable says whether the
// environment names one (XSCREENSAVER_WINDOW).
bool InDaemonWindow(const std::vector<std::string>& arguments, bool daemonWindowVariable);

// True when the arguments ask for the sound: "--sound" or "-sound".
bool SoundAsked(const std::vector<std::string>& arguments);

// Whether the saver may play its sound at all.
bool SoundAllowed(const std::vector<std::string>& arguments, bool daemonWindowVariable);

// The file whose lock the one playing saver of the user holds: in runtimeFolder
// ($XDG_RUNTIME_DIR) when that is an absolute path, else in settingsFolder; "" when neither
// is known.
std::string SoundLockPath(const char* runtimeFolder, const std::string& settingsFolder);
