#include "app/SetupMode.h"

#include <string>

namespace {

constexpr const char* MessageCaption = "Screen saver";

} // namespace

int RunSetupMode(IWin32& win32, int argc, char** argv, const TResourceFinder& resources) {
    HMODULE library = win32.LoadLibraryA(SetupLibraryName);
    if (!library) {
        const std::string message =
            std::string(SetupLibraryName) + " not found: cannot open the Setup dialog.";
        win32.MessageBoxA(0, message.c_str(), MessageCaption, MB_OK);
        return 0;
    }

    FARPROC entry = win32.GetProcAddress(library, SetupEntryName);
    if (!entry) {
        win32.FreeLibrary(library);
        const std::string message = std::string(SetupEntryName) + " not found in " +
                                    SetupLibraryName + ": cannot open the Setup dialog.";
        win32.MessageBoxA(0, message.c_str(), MessageCaption, MB_OK);
        return 0;
    }

    // The library stays loaded: the toolkit it carries cannot be unloaded once its
    // application has run, and the process ends right after.
    reinterpret_cast<TOstrelleRunSetup>(entry)(argc, argv, resources);
    return 0;
}
