#pragma once
// An application without windows for tests of the operating-system calls that need none of
// them: message boxes are answered IDOK and counted, the keyboard grab is only remembered,
// and SDL work added is finished when the test says SDL stops.

#include "win32/Win32.h"
#include "win32/WindowApplication.h"

#include <vector>

class TFakeWindowApplication : public IWindowApplication {
public:
    int MessageBox(HWND, const std::string&, const std::string&, UINT) override {
        ++MessageBoxes;
        return IDOK;
    }
    bool DrawsInForeignWindow() const override { return ForeignWindow; }
    void SetKeyboardGrab(bool grab) override { KeyboardGrab = grab; }
    void AddSdlWork(ISdlWork& work) override { SdlWork.push_back(&work); }
    void RemoveSdlWork(ISdlWork& work) override { std::erase(SdlWork, &work); }

    // What the application does just before SDL_Quit.
    void FinishSdlWork() {
        for (ISdlWork* work : SdlWork) work->FinishBeforeSdlStops();
    }

    int MessageBoxes = 0;
    bool ForeignWindow = false;
    bool KeyboardGrab = false;
    std::vector<ISdlWork*> SdlWork;
};
