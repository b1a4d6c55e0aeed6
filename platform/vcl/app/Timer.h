#pragma once
// A message-driven timer, as a window timer behaves: the application's loop posts a tick
// event when a period is over (its wait ends then; there is no timer thread to wake), the
// tick runs on the user-interface thread inside TApplication::Run or ProcessMessages, and at
// most one tick waits in the queue at a time, so periods missed while the thread was busy do
// not pile up. A new timer is disabled, with Interval 1000.

#include "base/WinTypes.h"

#include <functional>

struct TTimerChannel;

class TTimer {
public:
    TTimer();
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    UINT Interval() const { return FInterval; }
    // Milliseconds between ticks; 0 stops the ticks as long as it stays 0. Changing it
    // while enabled starts the period anew.
    void SetInterval(UINT milliseconds);

    bool Enabled() const { return FEnabled; }
    // Disabling stops further ticks and drops a tick already waiting in the queue.
    void SetEnabled(bool enabled);

    // Posts a tick at once on an enabled timer (unless one waits already), for a first tick
    // that should not wait a whole period; the period's own ticks go on as they were.
    void TickNow();

    std::function<void()> OnTimer;

    // Runs OnTimer as a tick does (for tests that drive a form without a message loop).
    void DoTimer();

private:
    void Start();
    void Stop();

    TTimerChannel* FChannel;
    UINT FInterval = 1000;
    bool FEnabled = false;
};
