// The timer behaves like a window timer: its ticks are messages the loop posts when a period
// is over, at most one waits in the queue however long the thread is busy, and they run
// inside ProcessMessages.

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

// Turns the loop once, as the thread does between its other work: a tick whose period is
// over is posted and dispatched then, and only then.
void TurnTheLoop() { Application.ProcessMessages(); }

class TimerTicks : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Application.EnsureEvents()); }
    void TearDown() override { Application.ProcessMessages(); } // leaves no tick behind
};

TEST_F(TimerTicks, DoNotPileUpAndRunInsideProcessMessages) {
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(50);
    timer.SetEnabled(true);
    SDL_Delay(260);               // five periods pass while nobody dispatches
    EXPECT_EQ(WaitingTicks(), 0); // no other thread posts them
    EXPECT_EQ(ticks, 0);          // nothing runs outside the message loop
    Application.ProcessMessages();
    EXPECT_EQ(ticks, 1);
    // The next period starts from that tick, not from the ones missed.
    TurnTheLoop();
    EXPECT_EQ(ticks, 1);
    SDL_Delay(55);
    TurnTheLoop();
    EXPECT_EQ(ticks, 2);
    timer.SetEnabled(false);
}

TEST_F(TimerTicks, DisablingDropsTheWaitingTick) {
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(1);
    timer.SetEnabled(true);
    timer.TickNow();
    ASSERT_EQ(WaitingTicks(), 1);
    timer.SetEnabled(false);
    Application.ProcessMessages();
    SDL_Delay(10);
    Application.ProcessMessages();
    EXPECT_EQ(ticks, 0);

    // Enabled again, it ticks again.
    timer.SetEnabled(true);
    SDL_Delay(3);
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
        timer.TickNow();
        ASSERT_EQ(WaitingTicks(), 1);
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
