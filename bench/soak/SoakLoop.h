#pragma once
// A long run of the saver's scene as the saver window drives it: the software display with
// the null presenter, the real scene pictures, ten gulls, the clock and the gamma pulse on,
// and a fake system clock that moves 50 ms per tick and wraps its 32-bit millisecond
// counter during the run. Every tick is checked: no shutdown (a false stall or a lost
// display), the counters advancing and wrapping as they should, every gull inside its
// flight bounds, exactly one frame shown. The soak program and its short test share it.

#include <cstdint>
#include <functional>
#include <string>

struct TSoakOptions {
    uint64_t Ticks = 1000000;
    // The fake millisecond counter at start-up; the first tick comes 50 ms later.
    uint32_t StartMilliseconds = 0;
    // Resident memory is read once at this tick (and again at the end).
    uint64_t SampleTick = 10000;
};

struct TSoakReport {
    uint64_t TicksRun = 0;
    // Empty while every check held; otherwise the first one that failed, with its tick.
    std::string Failure;

    uint64_t TickCountWraps = 0; // FTickCount going from 2001 to 0
    uint64_t SeaFrameWraps = 0;  // FSeaFrame going from 31 to 0
    uint64_t ClockWraps = 0;     // the millisecond counter passing 2^32
    uint64_t FramesPresented = 0;
    uint64_t GammaSteps = 0; // ticks on which the pulse stepped
    int32_t LowestGammaLevel = 256;
    int32_t HighestGammaLevel = 0;

    long ResidentKbAtSample = 0; // VmRSS at TSoakOptions::SampleTick, 0 if not reached
    long ResidentKbAtEnd = 0;
    double Seconds = 0.0; // wall-clock time of the ticks alone
};

// Runs the scene for options.Ticks ticks, or until a check fails. progress, when given, is
// called every 100,000 ticks with the ticks done.
TSoakReport RunSoak(const TSoakOptions& options,
                    const std::function<void(uint64_t)>& progress = {});

// This process's resident set size from /proc/self/status, in kilobytes; 0 if unreadable.
long ResidentKilobytes();
