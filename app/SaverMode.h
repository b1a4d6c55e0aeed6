#pragma once
// Saver mode: the application runs the saver window Form1 until it ends.

#include "app/SaverOptions.h"
#include "base/WinTypes.h"

#include <optional>

class IWin32;

// Initialize, CreateForm<TForm1>, Run, with what the command line asked of this run, in
// targetWindow (a daemon's window) when one is given, else full screen. Returns when the
// application terminates.
void RunSaverMode(IWin32& win32, const TSaverOptions& options, std::optional<HWND> targetWindow);
