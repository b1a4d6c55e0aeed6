#pragma once
// Starting another program without a shell: the argument vector reaches it unchanged.
// Used for the Setup dialog's links, so it needs nothing but the C library.

#include "base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

using HINSTANCE = intptr_t;

constexpr HINSTANCE SE_ERR_FNF = 2;
constexpr HINSTANCE SE_ERR_NOASSOC = 31;
constexpr HINSTANCE SHELL_STARTED = 42; // any value above 32 means success

// Starts argv[0], found along PATH, with argv as its arguments, in a new session with
// default signal handling and stdin on /dev/null. The program is not left as our child:
// an intermediate process starts it and is reaped here, so no zombie remains. An empty
// directory keeps ours. True when the program was started.
bool SpawnDetached(const std::vector<std::string>& argv, const std::string& directory = {});

// What the shell's "open" hands on for file: a web address written without its scheme
// ("www." at the start, as a link's caption shows it) gets "http://" in front, since
// xdg-open takes a text without a scheme for a file name; anything else is unchanged.
std::string ShellOpenTarget(const std::string& file);

// The shell's "open": hands ShellOpenTarget(file) to xdg-open. Parameters are not passed on
// (xdg-open takes exactly one argument). SHELL_STARTED when xdg-open was started, SE_ERR_FNF when
// it could not be or file is empty, SE_ERR_NOASSOC for any operation but "open".
HINSTANCE ShellOpen(const char* operation, const char* file, const char* directory);
