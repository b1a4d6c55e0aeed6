#pragma once
// Window numbers as the command line and the screen-saver daemons write them. One reading,
// StrToInt's (decimal, or hexadecimal after "0x", "x" or "$", an optional sign), with the
// 32 bits kept as they are, so a negative number names the window whose id has the same bit
// pattern.

#include "base/WinTypes.h"

#include <optional>
#include <string>

// The window number of the preview and change-password modes: raises EConvertError on text
// that is not an integer.
HWND WindowFromNumber(const std::string& text);

// A window id as a daemon writes it ("0x1a00003" or decimal, XSCREENSAVER_WINDOW or
// --window-id): the same reading, but only the unsigned forms that start with a digit, and
// never 0. nullopt for anything else.
std::optional<HWND> ParseWindowId(const std::string& text);
