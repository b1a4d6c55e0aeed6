#pragma once
// The program's entry: reads the command line (ParamStr) and runs the mode it names.

#include "app/PreviewMode.h"
#include "vcl/core/SysUtils.h"
#include "win32/Win32.h"

#include <functional>

// What the modes need beyond the table of OS calls; main() hands in the real ones, tests
// hand in recorders.
struct TEntryHooks {
    TWindowExists WindowExists;                          // preview's bounded wait
    TResourceFinder Resources;                           // preview picture, Setup thumbnail
    std::function<void()> RunSaver;                      // saver mode
    std::function<void(const Exception&)> ShowException; // the entry's one handler
    int Argc = 0;                                        // handed to the Setup library
    char** Argv = nullptr;
};

// Dispatches on ParamStr(1) inside one handler for Exception, which shows the message with
// hooks.ShowException. Always returns 0.
int RunEntryPoint(IWin32& win32, const TEntryHooks& hooks);
