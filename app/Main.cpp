// The program's entry point: the screen-saver command line picks saver, preview, setup or
// change password. Every way out ends with the exit code 0.

#include "EntryPoint.h"
#include "Forms.h"
#include "LinuxWin32.h"
#include "Resources.h"
#include "SaverMode.h"
#include "SysUtils.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    SetCommandLine(std::vector<std::string>(argv, argv + argc));

    LinuxWin32 win32;
    TEntryHooks hooks;
    hooks.WindowExists = [&win32](HWND window) { return win32.WindowExists(window); };
    hooks.Resources = FindResourceData;
    hooks.RunSaver = [&win32] { RunSaverMode(win32); };
    hooks.ShowException = [](const Exception& error) { Application.ShowException(error); };
    hooks.Argc = argc;
    hooks.Argv = argv;
    return RunEntryPoint(win32, hooks);
}
