// The saver on GNOME's compositor, headless: Mutter offers no idle protocol to Wayland clients,
// so the idle watch (--idle) asks GNOME's idle monitor on the session bus; keys and pointer
// moves come through Mutter's RemoteDesktop, as real input to the compositor.

#include "tests/wayland/MutterSession.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <map>
#include <sstream>
#include <thread>
#include <tuple>

using namespace std::chrono_literals;

namespace {

#define SKIP_WITHOUT_MUTTER(session)                                                               \
    if (!(session).Problem().empty()) GTEST_SKIP() << (session).Problem()

constexpr unsigned KeyA = 30; // evdev

} // namespace

TEST(MutterSaver, AKeyAndSigtermEndTheStandaloneSaverWithZero) {
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "key" : "SIGTERM");
        TMutterSession session;
        SKIP_WITHOUT_MUTTER(session);
        auto saver = session.Start({Program}, "saver");
        // Running, not ended at once: it found the compositor and holds its outputs.
        std::this_thread::sleep_for(3s);
        ASSERT_TRUE(saver->Running()) << saver->Output();
        TSaverProcess::TEnd end;
        if (byKey) {
            EXPECT_TRUE(session.PressKey(KeyA));
            end = saver->WaitForEnd(kEndDeadline);
        } else {
            end = saver->Terminate(kEndDeadline);
            EXPECT_LT(end.Took, kOrderlyEnd);
        }
        EXPECT_TRUE(end.Ended);
        EXPECT_FALSE(end.Signalled);
        EXPECT_EQ(end.ExitCode, 0) << saver->Output();
        // No shortcuts-inhibit request: gnome-shell would put its permission dialog over the
        // saver; Mutter alone logs a CRITICAL for it.
        EXPECT_EQ(ReadText(session.Log("mutter")).find("inhibit_shortcuts"), std::string::npos)
            << ReadText(session.Log("mutter"));
    }
}

TEST(MutterIdleWatch, StartsTheSaverOnGnomesIdleMonitorAndEndsItWhenTheUserComesBack) {
    TMutterSession session;
    SKIP_WITHOUT_MUTTER(session);
    auto watch = session.Start({Program, "--idle", "2s"}, "watch");
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "key" : "pointer");
        std::vector<pid_t> savers;
        ASSERT_TRUE(WaitUntil([&] { return (savers = ChildrenOf(watch->Pid())).size() == 1; }, 10s))
            << watch->Output();
        // The saver it started shows the scene and runs until the user comes back.
        std::string mismatch;
        EXPECT_TRUE(WaitForScene([&] { return session.Capture("Meta-0"); }, 1280, 720,
                                 kDrawDeadline, mismatch))
            << mismatch;
        std::this_thread::sleep_for(1s);
        ASSERT_EQ(ChildrenOf(watch->Pid()), savers) << watch->Output();
        if (byKey)
            EXPECT_TRUE(session.PressKey(KeyA));
        else
            EXPECT_TRUE(session.MovePointer(20, 10));
        EXPECT_TRUE(WaitUntil([&] { return ChildrenOf(watch->Pid()).empty(); }, kEndDeadline));
        EXPECT_TRUE(watch->Running()) << watch->Output();
    }
    // Ended while its saver runs: both end, with 0 and without a word.
    ASSERT_TRUE(WaitUntil([&] { return ChildrenOf(watch->Pid()).size() == 1; }, 10s));
    const pid_t saver = ChildrenOf(watch->Pid()).front();
    const TSaverProcess::TEnd end = watch->Terminate(kEndDeadline);
    EXPECT_TRUE(end.Ended);
    EXPECT_EQ(end.ExitCode, 0);
    EXPECT_NE(kill(saver, 0), 0);
    EXPECT_EQ(watch->Output(), "");
}

// With no idle source at all, one line says why, and it ends with 0.
TEST(MutterIdleWatch, WithNoMonitorOnTheBusSaysSoInOneLine) {
    TTempDir home;
    TSaverProcess watch({Program, "--idle", "1"},
                        SaverEnvironment("", home.Path(), {"DBUS_SESSION_BUS_ADDRESS=disabled:"}),
                        home.Path() + "/watch.log");
    const TSaverProcess::TEnd end = watch.WaitForEnd(5s);
    EXPECT_TRUE(end.Ended);
    EXPECT_EQ(end.ExitCode, 0);
    EXPECT_EQ(CountLines(watch.Output()), 1) << watch.Output();
    EXPECT_NE(watch.Output().find("no idle time to watch"), std::string::npos) << watch.Output();
}

TEST(MutterSaver, CoversBothMonitorsWithTheSceneAtTheirSizes) {
    TMutterSession session({"1280x720", "800x600"});
    SKIP_WITHOUT_MUTTER(session);
    if (!session.CastProblem().empty()) GTEST_SKIP() << session.CastProblem();
    auto saver = session.Start({Program}, "saver");
    for (const auto& [connector, width, height] :
         {std::tuple{"Meta-0", 1280, 720}, std::tuple{"Meta-1", 800, 600}}) {
        SCOPED_TRACE(connector);
        std::string mismatch;
        EXPECT_TRUE(WaitForScene([&] { return session.Capture(connector); }, width, height,
                                 kDrawDeadline, mismatch))
            << mismatch;
    }
    const TSaverProcess::TEnd end = saver->Terminate(kEndDeadline);
    EXPECT_EQ(end.ExitCode, 0) << saver->Output();
}

TEST(MutterSaver, AtScaleTwoTheSkyIsDrawnForTheRealPixels) {
    // As on sway: the same pixels at scale 1 and 2 match only where the picture is made for
    // the real pixels, not at the logical size and enlarged by the compositor.
    std::map<double, TImage> skies;
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        TMutterSession session({"1920x1080"});
        SKIP_WITHOUT_MUTTER(session);
        if (!session.CastProblem().empty()) GTEST_SKIP() << session.CastProblem();
        ASSERT_TRUE(session.SetScale("1920x1080", scale))
            << ReadText(session.Log("display-change"));
        auto saver = session.Start({Program}, "saver");
        std::string mismatch;
        ASSERT_TRUE(WaitForScene([&] { return session.Capture("Meta-0"); }, 1920, 1080,
                                 kDrawDeadline, mismatch))
            << mismatch;
        // The top of the sky, above where gulls fly.
        skies[scale] = session.Capture("Meta-0").Crop(0, 0, 1920, 1080 / 4);
        EXPECT_EQ(saver->Terminate(kEndDeadline).ExitCode, 0) << saver->Output();
    }
    ASSERT_EQ(skies[1.0].Pixels.size(), skies[2.0].Pixels.size());
    const double difference = MeanDifference(skies[1.0], skies[2.0]);
    std::printf("mean difference of the sky on Mutter, scale 2 against 1: %.5f\n", difference);
    EXPECT_LT(difference, 0.0005);
}
