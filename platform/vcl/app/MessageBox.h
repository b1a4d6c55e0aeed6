#pragma once
// The modal message box: SDL's own simple box, or, without a display, one line
// "caption: text" on standard error so the message is not lost.

#include "WinTypes.h"

#include <functional>
#include <string>

struct SDL_Window;

// MB_ICONERROR shows the error icon, anything else none. Returns IDOK (1). While the box
// waits for a click, dismiss is asked every 50 ms; once it answers true the box is closed
// (a daemon's SIGTERM must end the saver even when nobody can see the box to click it).
int ShowMessageBox(SDL_Window* owner, const std::string& text, const std::string& caption,
                   UINT type, const std::function<bool()>& dismiss = {});
