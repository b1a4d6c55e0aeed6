// The saver's millisecond counter leaves out the time the process was stopped (it learns
// of a stop from SIGCONT), and counts everything else: a real stall still shows.

#include "win32/RunningClock.h"
#include "win32/LinuxWin32.h"
#include "win32/fake/FakeWindowApplication.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

struct TReading {
    DWORD Raw;
    bool Continued;
    DWORD Expected;
};

struct TClockCase {
    const char* Name;
    std::vector<TReading> Readings;
};

class RunningClockTest : public testing::TestWithParam<TClockCase> {};

TEST_P(RunningClockTest, ReadsTheMonotonicClockWithoutTheStoppedTime) {
    TRunningClock clock;
    for (size_t i = 0; i < GetParam().Readings.size(); ++i) {
        const TReading& r = GetParam().Readings[i];
        EXPECT_EQ(clock.Read(r.Raw, r.Continued), r.Expected) << "reading " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunningClockTest,
    testing::Values(
        // Without a continue every millisecond counts, a 3-second gap included.
        TClockCase{"stall_counts", {{1000, false, 1000}, {1050, false, 1050}, {4050, false, 4050}}},
        // Stopped for ten seconds after the reading at 1050: the next reading continues
        // from there, and later ones run on at the clock's pace.
        TClockCase{"stop_is_left_out",
                   {{1000, false, 1000},
                    {1050, false, 1050},
                    {11050, true, 1050},
                    {11100, false, 1100},
                    {14100, false, 4100}}},
        TClockCase{"stops_add_up",
                   {{0, false, 0},
                    {5000, true, 0},
                    {5050, false, 50},
                    {9050, true, 50},
                    {9100, false, 100}}},
        // Nothing was read before: nothing to leave out.
        TClockCase{"first_reading", {{700, true, 700}, {750, false, 750}}},
        TClockCase{"across_the_wrap",
                   {{0xFFFFFFF0u, false, 0xFFFFFFF0u},
                    {0x2700u, true, 0xFFFFFFF0u},
                    {0x2732u, false, 0x22u}}}),
    [](const testing::TestParamInfo<TClockCase>& param) { return std::string(param.param.Name); });

TEST(ContinueNotice, ASigcontIsNotedOnce) {
    InstallContinueNotice();
    TakeContinueNotice(); // whatever came before
    EXPECT_FALSE(TakeContinueNotice());
    ASSERT_EQ(kill(getpid(), SIGCONT), 0);
    EXPECT_TRUE(TakeContinueNotice());
    EXPECT_FALSE(TakeContinueNotice());
}

// The program's clock is wired to the notice: after a SIGCONT the time since the reading
// before does not count, and from there the clock runs on.
TEST(ContinueNotice, TimeGetTimeLeavesOutTheTimeBeforeAContinue) {
    TFakeWindowApplication application;
    TLinuxWin32 win32(application);
    TakeContinueNotice();
    const DWORD before = win32.timeGetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(kill(getpid(), SIGCONT), 0);
    const DWORD continued = win32.timeGetTime();
    EXPECT_EQ(continued, before);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(DWORD(win32.timeGetTime() - continued), 50u);
}

} // namespace
