#pragma once
// What the Setup dialog asks of the desktop besides its own widgets: modal message boxes, the
// colour chooser and the shell's "open". The setup module hands the dialog the Qt-backed one
// (QtSetupPlatform.h); tests answer in place of the user and record the calls.

#include "vcl/core/Colors.h"
#include "win32/Win32.h"

#include <string>

class QWidget;

class ISetupPlatform {
public:
    virtual ~ISetupPlatform() = default;

    // A modal message box owned by owner with one OK button; type is MB_OK (no icon) or
    // MB_OK | MB_ICONERROR. Gives the button pressed (IDOK).
    virtual int MessageBoxA(QWidget* owner, const std::string& text, const std::string& caption,
                            UINT type) = 0;

    // The modal colour chooser owned by owner with color preselected. True on OK, with color
    // then holding the choice; false on cancel, color untouched.
    virtual bool ChooseColorA(QWidget* owner, TColor& color) = 0;

    // The shell's ShellExecuteA; its answer is > 32 on success.
    virtual HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file,
                                    const char* parameters, const char* directory,
                                    int showCommand) = 0;
};
