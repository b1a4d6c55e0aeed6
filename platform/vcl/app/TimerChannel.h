#pragma once
// What a timer shares with SDL's timer thread. Channels belong to the application and
// outlive their timers, because a timer callback may still be running on SDL's thread
// when the timer is removed.

#include <atomic>
#include <cstdint>

class TTimer;

struct TTimerChannel {
    // Advances on every start and stop; a tick event carries the epoch it was posted in,
    // so a tick from before a stop is recognised and dropped.
    std::atomic<uint32_t> Epoch{0};
    // True from posting a tick event until it is dispatched or dropped: one at a time.
    std::atomic<bool> Pending{false};
    std::atomic<uint32_t> EventType{0};
    int32_t Id = 0;
    TTimer* Owner = nullptr; // user-interface thread only
};
