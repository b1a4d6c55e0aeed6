#pragma once
// The screen-saver command line: the first argument's second character picks the mode.

#include <optional>
#include <string>
#include <vector>

enum class TSaverMode { Saver, Preview, Setup, ChangePassword };

// The first argument, upper-cased (ASCII letters only); shorter than two characters runs
// the saver; otherwise its first character is dropped unexamined and the next one decides:
// "P" preview, "C" setup, "S" saver, "A" change password, anything else the saver.
TSaverMode ChooseMode(const std::string& firstArgument);

// The window named by "--window-id ID" or "-window-id ID" (also "--window-id=ID") anywhere
// among the arguments, as XScreenSaver passes it for its settings preview; nullopt when no
// such argument is there or the ID is missing. The text is returned as given: the saver
// window reads it the way it reads XSCREENSAVER_WINDOW.
std::optional<std::string> WindowIdArgument(const std::vector<std::string>& arguments);
