#pragma once
// X protocol errors as results instead of the end of the process. Xlib's own handler exits
// on the first error, so a window that another program destroys (a preview window, a
// screen-saver daemon's window) would kill us. The handler installed here hands an error to
// the trap active on that display and thread, and drops errors that no trap asked for.

#include <X11/Xlib.h>

// Installs the process-wide handler; later calls do nothing.
void InstallXErrorHandler();

class TXErrorTrap {
public:
    explicit TXErrorTrap(Display* display);
    ~TXErrorTrap();
    TXErrorTrap(const TXErrorTrap&) = delete;
    TXErrorTrap& operator=(const TXErrorTrap&) = delete;

    // Waits for the server to answer everything sent so far; true when any request since
    // the trap was set failed.
    bool Failed();
    // The first error code seen (Success when none).
    int ErrorCode() const { return FErrorCode; }

private:
    friend int RouteXError(Display*, XErrorEvent*);
    Display* FDisplay;
    TXErrorTrap* FOuter;
    int FErrorCode = Success;
};
