#include "app/ChangePasswordMode.h"

#include "app/WindowNumber.h"

namespace {

constexpr const char* MessageCaption = "Screen saver";

// The provider's entry: registry-key name, parent window, two reserved words.
using TPwdChangePasswordA = DWORD (*)(const char* registryKeyName, HWND parent, UINT reserved1,
                                      UINT reserved2);

} // namespace

int RunChangePasswordMode(IWin32& win32, const std::string& windowNumber) {
    const HWND window = WindowFromNumber(windowNumber);

    HMODULE library = win32.LoadLibraryA("MPR.DLL");
    if (!library) {
        win32.MessageBoxA(window, "MPR.DLL not found: cannot change password.", MessageCaption,
                          MB_OK);
        return 0;
    }

    FARPROC entry = win32.GetProcAddress(library, "PwdChangePasswordA");
    if (!entry) {
        win32.FreeLibrary(library);
        win32.MessageBoxA(window, "PwdChangeProc not found: cannot change password", MessageCaption,
                          MB_OK);
        return 0;
    }

    // Its result is not used: the dialog and the stored password are the provider's.
    reinterpret_cast<TPwdChangePasswordA>(entry)("SCRSAVE", window, 0, 0);
    win32.FreeLibrary(library);
    return 0;
}
