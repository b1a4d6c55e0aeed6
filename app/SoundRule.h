#pragma once
// Where the saver may play its sea sound. Daemons run one saver per monitor and one more for
// their settings preview, often on a locked screen, and savers there are silent unless
// asked: inside a daemon's window the sound is off unless the command line turns it on
// ("--sound"). On its own the stored setting decides, or an option for the run.

#include "app/SaverOptions.h"
#include "settings/SettingOverrides.h"

#include <string>

// True when the options put the saver into a daemon's window (--root, or a window-id option)
// or daemonWindowVariable says the environment names one (XSCREENSAVER_WINDOW).
bool InDaemonWindow(const TSaverOptions& options, bool daemonWindowVariable);

// True where the saver is silent unless the command line says --sound: in a daemon's window,
// and as the desktop's wallpaper (--wallpaper).
bool SilentUnlessAsked(const TSaverOptions& options, bool daemonWindowVariable);

// The run's settings with the sound off first, so that only a sound option given on the
// command line (which comes later and so wins) turns it on.
void SilenceSoundUnlessAsked(TSettingOverrides& overrides);

// The file whose lock the one playing saver of the user holds: in runtimeFolder
// ($XDG_RUNTIME_DIR) when that is an absolute path, else in settingsFolder; "" when neither
// is known.
std::string SoundLockPath(const char* runtimeFolder, const std::string& settingsFolder);
