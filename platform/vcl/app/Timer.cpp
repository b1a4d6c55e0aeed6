#include "vcl/app/Timer.h"

#include "vcl/app/Application.h"
#include "vcl/app/TimerChannel.h"

#include <SDL.h>

namespace {

// Runs on SDL's timer thread: posts a tick unless one is already waiting.
Uint32 PostTick(Uint32 interval, void* param) {
    auto& channel = *static_cast<TTimerChannel*>(param);
    if (!channel.Pending.exchange(true)) {
        SDL_Event event{};
        event.type = channel.EventType;
        event.user.code = channel.Id;
        event.user.data1 = reinterpret_cast<void*>(uintptr_t(channel.Epoch.load()));
        if (SDL_PushEvent(&event) != 1)
            channel.Pending = false;
        else
            Application.WakeLoop();
    }
    return interval;
}

} // namespace

TTimer::TTimer() : FChannel(Application.AcquireTimerChannel(this)) {}

TTimer::~TTimer() {
    Stop();
    Application.ReleaseTimerChannel(FChannel);
}

void TTimer::SetInterval(UINT milliseconds) {
    if (milliseconds == FInterval) return;
    FInterval = milliseconds;
    if (FEnabled) {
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
    if (FSdlTimer != 0) PostTick(FInterval, FChannel);
}

void TTimer::DoTimer() {
    if (OnTimer) OnTimer();
}

void TTimer::Start() {
    if (FInterval == 0 || FSdlTimer != 0) return;
    if (!Application.EnsureEvents()) return;
    FChannel->EventType = Application.TimerEventType();
    ++FChannel->Epoch;
    FChannel->Pending = false;
    FSdlTimer = SDL_AddTimer(FInterval, PostTick, FChannel);
}

void TTimer::Stop() {
    if (FSdlTimer != 0) {
        SDL_RemoveTimer(FSdlTimer);
        FSdlTimer = 0;
    }
    ++FChannel->Epoch; // a tick still in the queue is now stale
    FChannel->Pending = false;
}
