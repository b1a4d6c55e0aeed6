#pragma once
// Run-time loading of the optional helper libraries (the Setup dialog's module, password
// providers). A bare name is looked for only beside the executable and in the install's
// library folder, never along a search path, so nothing from an arbitrary folder loads.

#include "win32/Win32.h"

#include <string>
#include <string_view>
#include <vector>

// The paths tried for name, in order: the name itself when it holds a slash; otherwise
// exeDir/name then libDir/name (an empty folder is skipped). A relative libDir
// ("lib/ostrelle") is taken from the executable's parent folder: exeDir/../libDir/name.
std::vector<std::string> LibraryCandidates(std::string_view name, const std::string& exeDir,
                                           const std::string& libDir);

// The folder of /proc/self/exe, empty when it cannot be read.
std::string ExecutableDirectory();

HMODULE OpenLibrary(const char* name, const std::string& libDir);
FARPROC LibrarySymbol(HMODULE module, const char* name);
BOOL CloseLibrary(HMODULE module);
