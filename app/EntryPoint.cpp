#include "app/EntryPoint.h"

#include "app/ChangePasswordMode.h"
#include "app/CommandLine.h"
#include "app/SetupMode.h"

int RunEntryPoint(IWin32& win32, const TEntryHooks& hooks) {
    try {
        switch (ChooseMode(ParamStr(1))) {
        case TSaverMode::Saver: hooks.RunSaver(); break;
        case TSaverMode::Preview:
            RunPreviewMode(win32, ParamStr(2), hooks.WindowExists, hooks.Resources);
            break;
        case TSaverMode::Setup: RunSetupMode(win32, hooks.Argc, hooks.Argv, hooks.Resources); break;
        case TSaverMode::ChangePassword: RunChangePasswordMode(win32, ParamStr(2)); break;
        }
    } catch (const Exception& error) {
        hooks.ShowException(error);
    } catch (const std::exception& error) {
        // Not the class library's own kind (out of memory, a system error): shown the same
        // way, so that every way out still ends with 0.
        hooks.ShowException(Exception(error.what()));
    }
    return 0;
}
