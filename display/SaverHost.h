#pragma once
// What the display and the scene need from the window they run in, handed to them when they
// are made: the native handle the screen is taken on, and the orderly end.

#include "base/WinTypes.h"

class ISaverHost {
public:
    // The window's native handle, made on first request.
    virtual HWND DisplayWindowHandle() = 0;
    // Releases everything, asks the application to end, and returns: the caller stops
    // using the display at once.
    virtual void ShutdownAndQuit() = 0;

protected:
    ~ISaverHost() = default;
};
