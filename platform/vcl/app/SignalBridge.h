#pragma once
// SIGTERM and SIGINT as requests to close the main form, so that every way out (a daemon
// ending us, Ctrl-C) runs the form's close handler. The handler only sets a flag; the
// message loop takes it on the user-interface thread.

#include <signal.h>

class TSignalBridge {
public:
    TSignalBridge() = default;
    ~TSignalBridge() { Uninstall(); }
    TSignalBridge(const TSignalBridge&) = delete;
    TSignalBridge& operator=(const TSignalBridge&) = delete;

    void Install();
    // Puts the previous handlers back.
    void Uninstall();
    // True once for every batch of signals received since the last call.
    bool TakeRequest();
    // Whether a signal waits to be taken, without taking it (safe from any thread).
    static bool RequestPending();

private:
    bool FInstalled = false;
    struct sigaction FOldTerm {};
    struct sigaction FOldInt {};
};
