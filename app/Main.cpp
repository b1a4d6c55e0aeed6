// The program's entry point: the screen-saver command line picks saver, preview, setup or
// change password. Every way out ends with the exit code 0.

#include "CommandLine.h"
#include "EntryPoint.h"
#include "Forms.h"
#include "LinuxWin32.h"
#include "Resources.h"
#include "SaverMode.h"
#include "SysUtils.h"

#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    SetCommandLine(std::vector<std::string>(argv, argv + argc));

    LinuxWin32 win32;
    TEntryHooks hooks;
    hooks.WindowExists = [&win32](HWND window) { return win32.WindowExists(window); };
    hooks.Resources = FindResourceData;
    hooks.RunSaver = [&win32] {
        // XScreenSaver's settings preview names its window on the command line; the saver
        // window takes it from the same variable the daemon sets when it runs us.
        std::vector<std::string> arguments;
        for (int i = 1; i <= ParamCount(); ++i) arguments.push_back(ParamStr(i));
        if (auto window = WindowIdArgument(arguments))
            setenv("XSCREENSAVER_WINDOW", window->c_str(), 1);
        RunSaverMode(win32);
    };
    hooks.ShowException = [](const Exception& error) { Application.ShowException(error); };
    hooks.Argc = argc;
    hooks.Argv = argv;
    return RunEntryPoint(win32, hooks);
}
