#pragma once
// The saver's options, read from the arguments after the program name: the settings this
// run uses instead of the stored ones, the fit of the scene to the monitor, the frame-rate
// display, and the flags every XScreenSaver saver accepts. Pure text rules: nothing here
// reads the store or the environment.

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
    bool Root = false;                   // --root: draw in the window a daemon names
    std::optional<std::string> WindowId; // --window-id, as given
};

// The exit code of a run that ends over a bad command line.
constexpr int ExitBadCommandLine = 1;

// True when the first argument is the mode switch ("/s", "-S", "", "xs") rather than an
// option: it does not start with '-', or it is at most two characters long.
bool IsModeSwitch(const std::string& firstArgument);

// Reads every argument but a first one that IsModeSwitch; arguments that are neither an
// option nor an option's value are not read, as the mode switch's tail never was. nullopt
// on the first bad option (unknown, value missing or out of range), with error saying which
// option and what it accepts; nothing of a bad command line is used.
std::optional<TSaverOptions> ParseSaverOptions(const std::vector<std::string>& arguments,
                                               std::string& error);

// Every name the parser takes as an option, each form spelled out (for tests and docs).
std::vector<std::string> SaverOptionNames();

// The --help text: the modes and every option with its range.
std::string SaverUsage();
