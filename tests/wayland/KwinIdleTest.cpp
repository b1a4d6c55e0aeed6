// The idle watch on KDE Plasma's compositor: KWin 5.27 offers ext-idle-notify-v1, so
// `ostrelle --idle` needs no idle daemon there. Keys come through KWin's fake input, which
// KWin counts as the user's activity like any other input.

#include "tests/wayland/KwinSession.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

using namespace std::chrono_literals;

TEST(KwinIdleWatch, StartsTheSaverOnKwinsIdleNotificationAndAKeyEndsIt) {
    TKwinSession session(1280, 720);
    if (!session.Problem().empty()) GTEST_SKIP() << session.Problem();
    auto watch = session.Start({"--idle", "2s"}, "watch", {"WAYLAND_DEBUG=client"});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<pid_t> savers;
        ASSERT_TRUE(WaitUntil([&] { return (savers = ChildrenOf(watch->Pid())).size() == 1; }, 10s))
            << watch->Output();
        std::string mismatch;
        EXPECT_TRUE(WaitForScene([&] { return session.Capture(0); }, session.PixelWidth(),
                                 session.PixelHeight(), kDrawDeadline, mismatch))
            << mismatch;
        ASSERT_TRUE(session.PressKey(KEY_A));
        EXPECT_TRUE(WaitUntil([&] { return !ProcessRuns(savers.front()); }, kEndDeadline));
        EXPECT_TRUE(watch->Running());
    }
    // The notification the watcher asked for is the current protocol's.
    EXPECT_NE(watch->Output().find("ext_idle_notification_v1"), std::string::npos);
    const TSaverProcess::TEnd end = watch->Terminate(kEndDeadline);
    EXPECT_TRUE(end.Ended);
    EXPECT_EQ(end.ExitCode, 0);
}
