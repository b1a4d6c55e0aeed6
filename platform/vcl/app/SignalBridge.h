#pragma once
// SIGTERM and SIGINT as requests to close the main form, so that every way out (a daemon
// ending us, Ctrl-C) runs the form's close handler. The handler only sets a flag and makes
// the waiters' wake-up descriptors readable; the message loop takes the request on the
// user-interface thread.

#include <signal.h>

class TSignalBridge {
public:
    TSignalBridge() = default;
    ~TSignalBridge() { Uninstall(); }
    TSignalBridge(const TSignalBridge&) = delete;
    TSignalBridge& operator=(const TSignalBridge&) = delete;

    void Install();
    // Installs the handler for the rest of the process (the first line of main), so that no
    // moment is left where a signal would end the program in the middle of something.
    static void InstallForProcess();
    // A write to a pipe or socket whose reader has gone fails (EPIPE) instead of ending the
    // process by SIGPIPE: a usage text piped into a closed pager, a last line on a closed
    // standard error, a dead X server's socket. The ways out keep their exit codes.
    // Programs we start get the default back (SpawnDetached resets every signal).
    static void IgnoreClosedPipes();
    // Puts the previous handlers back.
    void Uninstall();
    // True once for every batch of signals received since the last call.
    bool TakeRequest();
    // Whether a signal waits to be taken, without taking it (safe from any thread).
    static bool RequestPending();
    // An eventfd of the caller's own that the handler writes to, for a thread that waits on
    // descriptors to see a signal at once (it reads the count itself). Each waiter claims
    // its own, so that every one sees every signal. Kept for the rest of the process, since
    // a handler may be writing to one as it is let go; -1 when none is left or can be made.
    // Not from a handler.
    static int ClaimWakeDescriptor();
    static void ReleaseWakeDescriptor(int fd);
    // While set, a signal ends the process at once with 0 after writing message (which must
    // stay valid) to standard error: the message loop is blocked (a modal box) and cannot
    // take the request. Cleared with nullptr.
    static void EndAtOnceWith(const char* message);
    // For the rest of the process a signal ends it at once with 0, Uninstall or not: the
    // program is past its orderly end and only tidying up, and a daemon's late SIGTERM must
    // not kill it by the signal's default action instead.
    static void EndAtOnceFromNowOn();

private:
    bool FInstalled = false;
    struct sigaction FOldTerm {};
    struct sigaction FOldInt {};
};
