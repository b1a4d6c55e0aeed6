/*
 * Works a channel borrowed from the application: each start or stop gives it a new epoch, and the
 * application posts the ticks. FEnabled is what the caller asked for, which can be true while
 * nothing runs, as at interval 0.
 */
#include "vcl/app/Timer.h"

#include "vcl/app/Application.h"
#include "vcl/app/TimerChannel.h"

TTimer::TTimer() : FChannel(Application.AcquireTimerChannel(this)) {}

TTimer::~TTimer() {
    Stop();
    Application.ReleaseTimerChannel(FChannel);
}

void TTimer::SetInterval(UINT milliseconds) {
    if (milliseconds == FInterval) return;
    FInterval = milliseconds;
    if (FEnabled) {
        // Start does nothing on a running channel, so without this Stop the new interval would not
        // be taken up.
        Stop();
        Start();
    }
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == FEnabled) return;
    FEnabled = enabled;
    if (enabled)
        Start();
    else
        Stop();
}

void TTimer::TickNow() {
    if (FChannel->Running) Application.PostTick(*FChannel);
}

void TTimer::DoTimer() {
    if (OnTimer) OnTimer();
}

void TTimer::Start() {
    if (FInterval == 0 || FChannel->Running) return;
    if (!Application.EnsureEvents()) return;
    FChannel->EventType = Application.TimerEventType();
    ++FChannel->Epoch;
    FChannel->Pending = false;
    Application.StartTicks(*FChannel, FInterval);
}

void TTimer::Stop() {
    FChannel->Running = false;
    ++FChannel->Epoch; // a tick still in the queue is now stale
    FChannel->Pending = false;
}
