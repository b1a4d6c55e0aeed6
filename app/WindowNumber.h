#pragma once
// The window number of the preview and change-password modes.

#include "WinTypes.h"

#include <string>

// StrToInt of the text, taken as a window handle; raises EConvertError on text that is not
// an integer. The 32 bits are kept as they are, so a negative number names the window
// whose id has the same bit pattern.
HWND WindowFromNumber(const std::string& text);
