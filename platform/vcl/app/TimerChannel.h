#pragma once
// What a timer shares with the application's loop. Channels belong to the application and
// outlive their timers, because a tick event posted for a timer may still wait in the queue
// when the timer goes.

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
    // User-interface thread only: the loop posts the next tick at Due (SDL's milliseconds)
    // while the timer runs.
    TTimer* Owner = nullptr;
    bool Running = false;
    uint32_t Interval = 0;
    uint64_t Due = 0;
};
