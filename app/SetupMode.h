#pragma once
// Setup mode: the Setup dialog lives in a library of its own, so that only this mode maps Qt.

#include "vcl/graphics/Graphics.h"
#include "win32/Win32.h"

constexpr const char* SetupLibraryName = "libostrelle-setup.so";
constexpr const char* SetupEntryName = "OstrelleRunSetup";

// The library's entry: sets the application title, creates Form2 and runs until it closes.
// The library embeds no resources; Form2 reads its thumbnail through the finder handed in.
using TOstrelleRunSetup = int (*)(int argc, char** argv, const TResourceFinder& resources);

// Loads the Setup library and runs its entry with the program's arguments and resources.
// When the library or its entry cannot be found, a message box names the cause. Returns 0.
int RunSetupMode(IWin32& win32, int argc, char** argv, const TResourceFinder& resources);
