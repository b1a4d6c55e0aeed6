#pragma once
// What the operating-system calls need of the application that owns the program's windows.
// The application hands itself in when the calls are made, so this layer never reaches for
// the class library's global.

#include "base/WinTypes.h"

#include <optional>
#include <string>

// What the calls run with SDL on a thread of their own (the sound device's close), which must
// end before SDL stops.
class ISdlWork {
public:
    // Waits until that has ended; SDL stops right after.
    virtual void FinishBeforeSdlStops() = 0;

protected:
    ~ISdlWork() = default; // never deleted through this
};

class IWindowApplication {
public:
    // A modal message box, owned by the window owner names when that is one of ours.
    virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                           UINT type) = 0;
    // Whether a form draws in a window another program made (the daemon then decides about
    // the cursor).
    virtual bool DrawsInForeignWindow() const = 0;
    // The keyboard grab on the application's own windows while the saver runs.
    virtual void SetKeyboardGrab(bool grab) = 0;
    // Whether one of the application's own windows is shown, where the display server
    // cannot be asked by window id (Wayland); none for any other window.
    virtual std::optional<bool> OwnWindowShown(HWND /*window*/) const { return std::nullopt; }
    // Work the application finishes before it stops SDL, from when it is added until it is
    // removed (the work's owner does both).
    virtual void AddSdlWork(ISdlWork& work) = 0;
    virtual void RemoveSdlWork(ISdlWork& work) = 0;

protected:
    ~IWindowApplication() = default; // never deleted through this
};
