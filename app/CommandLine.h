#pragma once
// The screen-saver command line: the first argument's second character picks the mode.

#include <string>

enum class TSaverMode { Saver, Preview, Setup, ChangePassword };

// The first argument, upper-cased (ASCII letters only); shorter than two characters runs
// the saver; otherwise its first character is dropped unexamined and the next one decides:
// "P" preview, "C" setup, "S" saver, "A" change password, anything else the saver.
TSaverMode ChooseMode(const std::string& firstArgument);
