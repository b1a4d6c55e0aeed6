#pragma once
// The modal message box: SDL's own simple box, or, without a display, one line
// "caption: text" on standard error so the message is not lost.

#include "base/WinTypes.h"

#include <string>

struct SDL_Window;

// MB_ICONERROR shows the error icon, anything else none. Returns IDOK (1). While the box
// waits for a click, SIGTERM or SIGINT ends the process at once with 0 and takes the box
// with it (inside a daemon's window nobody can see the box to click it), writing the
// message to standard error; one that came before the box only writes the message there.
int ShowMessageBox(SDL_Window* owner, const std::string& text, const std::string& caption,
                   UINT type);
