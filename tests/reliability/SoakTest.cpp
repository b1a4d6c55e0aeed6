// The soak's loop for 20,000 ticks (about 17 minutes of saver time): FTickCount wraps nine
// times, FSeaFrame 625 times, the millisecond clock passes 2^32 half-way without a false
// stall, every gull stays in its bounds and every tick shows one frame. Not timed; the
// million-tick run with its figures is bench/soak.

#include "bench/soak/SoakLoop.h"
#include "tests/reliability/Watchdog.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(Soak, TwentyThousandTicksAcrossTheClockWrap) {
    TWatchdog watchdog("the 20,000-tick soak", TWatchdog::Scaled(300s));
    TSoakOptions options;
    options.Ticks = 20000;
    options.StartMilliseconds = uint32_t(0) - 10000u * 50u; // wraps at tick 10,000
    const TSoakReport report = RunSoak(options);

    EXPECT_EQ(report.Failure, "");
    EXPECT_EQ(report.TicksRun, 20000u);
    EXPECT_EQ(report.FramesPresented, 20000u);
    EXPECT_EQ(report.ClockWraps, 1u);
    EXPECT_EQ(report.TickCountWraps, 20000u / 2002u);
    EXPECT_EQ(report.SeaFrameWraps, 20000u / 32u);
    EXPECT_EQ(report.GammaSteps, 20000u / 2002u * 501u + (20000u % 2002u) / 4u);
    // The pulse went all the way down to one below the default lower level and back up.
    EXPECT_EQ(report.LowestGammaLevel, 49);
    EXPECT_EQ(report.HighestGammaLevel, 256);
}

} // namespace
