#pragma once
// The saver's options, read from the arguments after the program name: the settings this
// run uses instead of the stored ones, the fit of the scene to the monitor, the frame-rate
// display, and the flags every XScreenSaver saver accepts. Pure text rules: nothing here
// reads the store or the environment.

#include "base/WinTypes.h"
#include "settings/SettingOverrides.h"

#include <optional>
#include <string>
#include <vector>

enum class TSaverFit { Letterbox, Fill };

struct TSaverOptions {
    TSettingOverrides Settings; // in the order given
    TSaverFit Fit = TSaverFit::Letterbox;
    bool ShowFrameRate = false;
    bool Help = false;
    bool Root = false;            // --root: draw in the window a daemon names
    std::optional<HWND> WindowId; // --window-id
    bool Wallpaper = false;       // --wallpaper: under the desktop's windows, no key ends it
    bool Stop = false;            // --stop: end the session's running saver, run none
    // --idle: watch for the user's idle time and run the saver after this many seconds of it.
    std::optional<int32_t> IdleSeconds;
};

// The exit code of a run that ends over a bad command line.
constexpr int ExitBadCommandLine = 1;

// True for a word the parser reads as an option: one of two dashes and more ("--gulls",
// "--bogus") or one of XScreenSaver's one-dash flags ("-root", "-window-id=5").
bool IsOption(const std::string& argument);

// True when the first argument is the mode switch rather than an option: anything that is
// not IsOption ("/s", "-S", "", "xs", "-s:1234", "-saver", "--"). A mode switch is never an
// error, whatever follows its second character.
bool IsModeSwitch(const std::string& firstArgument);

// Reads every argument but a first one that IsModeSwitch; words that are not options nor an
// option's value ("1234", "-x") are not read, as the mode switch's tail never was. nullopt
// on the first bad option (unknown "--" word, value missing, out of range, or a window id
// that names no window), with error saying which option and what it accepts; nothing of a
// bad command line is used.
std::optional<TSaverOptions> ParseSaverOptions(const std::vector<std::string>& arguments,
                                               std::string& error);

// The arguments a watcher started with --idle hands to the saver it runs: all of them but
// --idle and its value (as a separate word or after '='). Nothing else is looked at.
std::vector<std::string> SaverArgumentsOfWatcher(const std::vector<std::string>& arguments);

// Every name the parser takes as an option, each form spelled out (for tests and docs).
std::vector<std::string> SaverOptionNames();

// The --help text: the modes and every option with its range.
std::string SaverUsage();
