#pragma once
// Saver mode: the application runs the saver window Form1 until it ends.

#include "app/SaverOptions.h"
#include "base/WinTypes.h"
#include "vcl/app/DisplayServer.h"

#include <optional>
#include <string>

class IWin32;

// Where a standalone saver draws and how it makes sure it is the only one there.
struct TSaverServer {
    TDisplayServerChoice Choice;
    // The one-saver lock of a Wayland session (WaylandSaverLockPath); none: no claim.
    std::optional<std::string> WaylandLockPath;
    // On Wayland, the one output to cover (by its connector name); empty: every one.
    std::string OutputName;
};

// Initialize, CreateForm<TForm1>, Run, with what the command line asked of this run, in
// targetWindow (a daemon's window, always X11) when one is given, else full screen on the
// server chosen. Returns when the application terminates.
void RunSaverMode(IWin32& win32, const TSaverOptions& options, std::optional<HWND> targetWindow,
                  const TSaverServer& server);
