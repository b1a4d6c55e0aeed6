#pragma once
// An application without windows for tests of the operating-system calls that need none of
// them: message boxes are answered IDOK and counted, the keyboard grab is only remembered.

#include "win32/Win32.h"
#include "win32/WindowApplication.h"

class TFakeWindowApplication : public IWindowApplication {
public:
    int MessageBox(HWND, const std::string&, const std::string&, UINT) override {
        ++MessageBoxes;
        return IDOK;
    }
    bool DrawsInForeignWindow() const override { return ForeignWindow; }
    void SetKeyboardGrab(bool grab) override { KeyboardGrab = grab; }

    int MessageBoxes = 0;
    bool ForeignWindow = false;
    bool KeyboardGrab = false;
};
