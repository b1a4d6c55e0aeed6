// `ostrelle --stop` on an X display: it ends the standalone saver, found through the
// selection it owns, and leaves alone a saver drawing in a daemon's window (which claims
// nothing) and anything else of the user's.

#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/XServer.h"
#include "tests/desktop/XSession.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(StopOnX11, EndsTheStandaloneSaverAndLeavesTheDaemonsOne) {
    TXServer server("Xvfb", {"-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    TTempDir home;
    const auto environment = [&](const std::vector<std::string>& extra) {
        return SaverEnvironment(server.Display(), home.Path(), extra);
    };
    const auto stop = [&] {
        TSaverProcess stopper({Program, "--stop"}, environment({}), home.Path() + "/stop.log");
        const TSaverProcess::TEnd end = stopper.WaitForEnd(kEndDeadline);
        EXPECT_TRUE(end.Ended);
        EXPECT_EQ(end.ExitCode, 0);
        EXPECT_EQ(stopper.Output(), "");
    };
    stop(); // no saver: nothing to do, no word

    const unsigned long daemonWindow = x.CreateWindow(320, 240, 0x000000, 400, 300);
    TSaverProcess inWindow({Program, "--root"},
                           environment({"XSCREENSAVER_WINDOW=" + Hex(daemonWindow)}),
                           home.Path() + "/window.log");
    TSaverProcess saver({Program, "/s"}, environment({}), home.Path() + "/saver.log");
    // The standalone saver's window covers the screen.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto windows = x.MappedWindowsAt(10, 10);
            return !windows.empty() && windows.front() != daemonWindow;
        },
        kDrawDeadline))
        << saver.Output();
    stop();
    // It returns once the saver has let go: its window is gone by then.
    EXPECT_TRUE(x.MappedWindowsAt(10, 10).empty());
    const TSaverProcess::TEnd end = saver.WaitForEnd(kEndDeadline);
    EXPECT_TRUE(end.Ended);
    EXPECT_EQ(end.ExitCode, 0) << saver.Output();
    EXPECT_TRUE(inWindow.Running()) << inWindow.Output();
    stop(); // again: nothing left to end
    EXPECT_TRUE(inWindow.Running());
}
