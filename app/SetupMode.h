#pragma once
// Setup mode: the Setup dialog lives in a library of its own, so that only this mode maps Qt.

#include "Win32.h"

constexpr const char* SetupLibraryName = "libostrelle-setup.so";
constexpr const char* SetupEntryName = "OstrelleRunSetup";

// The library's entry: sets the application title, creates Form2 and runs until it closes.
using TOstrelleRunSetup = int (*)(int argc, char** argv);

// Loads the Setup library and runs its entry with the program's arguments. When the library
// or its entry cannot be found, a message box names the cause. Returns 0.
int RunSetupMode(IWin32& win32, int argc, char** argv);
