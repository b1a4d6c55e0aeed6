// The timer behaves like a window timer: its ticks are messages, at most one waits in the
// queue however long the thread is busy, and they run inside ProcessMessages.

#include "vcl/app/Forms.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>

namespace {

int WaitingTicks() {
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, Application.TimerEventType(),
                          Application.TimerEventType());
}

// Waits (bounded) until the timer thread has posted a tick.
bool WaitForTick() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (WaitingTicks() > 0) return true;
        SDL_Delay(1);
    }
    return false;
}

class TimerTicks : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Application.EnsureEvents()); }
    void TearDown() override { Application.ProcessMessages(); } // leaves no tick behind
};

TEST_F(TimerTicks, DoNotPileUpAndRunInsideProcessMessages) {
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(1);
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitForTick());
    SDL_Delay(40); // dozens of periods pass while nobody dispatches
    EXPECT_EQ(WaitingTicks(), 1);
    EXPECT_EQ(ticks, 0); // nothing runs outside the message loop
    Application.ProcessMessages();
    EXPECT_EQ(ticks, 1);
    timer.SetEnabled(false);
}

TEST_F(TimerTicks, DisablingDropsTheWaitingTick) {
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(1);
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitForTick());
    timer.SetEnabled(false);
    Application.ProcessMessages();
    SDL_Delay(10);
    Application.ProcessMessages();
    EXPECT_EQ(ticks, 0);

    // Enabled again, it ticks again.
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitForTick());
    Application.ProcessMessages();
    EXPECT_EQ(ticks, 1);
    timer.SetEnabled(false);
}

TEST_F(TimerTicks, TickNowPostsOneTickWithoutWaitingAPeriod) {
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(60000);
    timer.TickNow(); // a disabled timer posts nothing
    Application.ProcessMessages();
    EXPECT_EQ(ticks, 0);
    timer.SetEnabled(true);
    timer.TickNow();
    timer.TickNow(); // still at most one waiting
    EXPECT_EQ(WaitingTicks(), 1);
    Application.ProcessMessages();
    EXPECT_EQ(ticks, 1);
    timer.SetEnabled(false);
}

TEST_F(TimerTicks, ATimerDestroyedWithATickWaitingLeavesNothingBehind) {
    int ticks = 0;
    {
        TTimer timer;
        timer.OnTimer = [&] { ++ticks; };
        timer.SetInterval(1);
        timer.SetEnabled(true);
        ASSERT_TRUE(WaitForTick());
    }
    TTimer next; // reuses the channel; the old tick must not reach it
    next.OnTimer = [&] { ticks += 100; };
    next.SetInterval(100000);
    next.SetEnabled(true);
    Application.ProcessMessages();
    EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTicks, DoTimerRunsTheHandler) {
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.DoTimer();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer.Enabled()); // a new timer waits to be enabled
    EXPECT_EQ(timer.Interval(), 1000u);
}

} // namespace
