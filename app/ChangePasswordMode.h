#pragma once
// Change-password mode: hands the request to the system's password provider.

#include "win32/Win32.h"

#include <string>

// Converts windowNumber (EConvertError on bad text, before anything is loaded), loads
// "MPR.DLL" and calls its "PwdChangePasswordA" with "SCRSAVE" and the window as owner; a
// missing library or entry point is reported in a message box. Returns 0.
int RunChangePasswordMode(IWin32& win32, const std::string& windowNumber);
