#pragma once
// The modal message box: SDL's own simple box, or, without a display, one line
// "caption: text" on standard error so the message is not lost.

#include "WinTypes.h"

#include <string>

struct SDL_Window;

// MB_ICONERROR shows the error icon, anything else none. Returns IDOK (1).
int ShowMessageBox(SDL_Window* owner, const std::string& text, const std::string& caption,
                   UINT type);
