#pragma once
// The saver's millisecond counter: the monotonic clock without the time the process spent
// stopped. A daemon stops its saver while its unlock dialog is up (SIGSTOP, later SIGCONT),
// and a stopped process has not stalled: the frame watchdog must not count that time.
//
// The kernel's clocks all run on while a process is stopped, so the stop is learnt from
// SIGCONT: its handler only sets a flag, and the next reading drops the time since the
// reading before it (at most one frame interval of real running time goes with it).

#include "win32/Win32.h"

class TRunningClock {
public:
    // raw: the monotonic counter now (wrapping at 32 bits); continued: whether the process
    // was continued since the previous reading. Never goes backwards; wraps with raw.
    DWORD Read(DWORD raw, bool continued);

private:
    DWORD FLastRaw = 0;
    DWORD FStopped = 0; // time dropped so far
    bool FRead = false;
};

// Installs the SIGCONT handler that notes a continue; later calls do nothing.
void InstallContinueNotice();
// True once for every batch of continues since the last call (safe from any thread).
bool TakeContinueNotice();
