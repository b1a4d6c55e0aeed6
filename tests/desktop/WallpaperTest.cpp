// The scene as the desktop's wallpaper on X11 (--wallpaper): drawn into the root window of an
// Xvfb, under every window, holding nothing a saver needs.

#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/XServer.h"
#include "tests/desktop/XSession.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

TEST(X11WallpaperTest, DrawsInTheRootWindowOutlivesBeingCoveredAndLetsASaverRunOverIt) {
    TXServer server("Xvfb", {"-screen", "0", "1280x720x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    TTempDir home;
    TSaverProcess wallpaper({Program, "--wallpaper"},
                            SaverEnvironment(server.Display(), home.Path(), {}),
                            home.Path() + "/wallpaper.log");
    ASSERT_TRUE(wallpaper.Started());
    std::string mismatch;
    ASSERT_TRUE(WaitForScene([&] { return x.Capture(0); }, 1280, 720, kDrawDeadline, mismatch))
        << mismatch << "\n"
        << wallpaper.Output();
    EXPECT_TRUE(x.TopLevelWindows().empty()) << "a window of its own over the root window";

    // A window over the whole screen for longer than the frame watchdog's two seconds: the
    // wallpaper waits unseen, and draws again once it is gone.
    const unsigned long cover = x.CreateWindow(1280, 720, 0x0000FF);
    std::this_thread::sleep_for(3s);
    x.DestroyWindow(cover);
    EXPECT_TRUE(WaitForScene([&] { return x.Capture(0); }, 1280, 720, kDrawDeadline, mismatch))
        << mismatch;
    EXPECT_TRUE(wallpaper.Running()) << wallpaper.Output();

    // The wallpaper claims nothing: a saver runs over it, and each ends with 0 on SIGTERM.
    TSaverProcess saver({Program, "/s"}, SaverEnvironment(server.Display(), home.Path(), {}),
                        home.Path() + "/saver.log");
    ASSERT_TRUE(saver.Started());
    EXPECT_TRUE(WaitUntil([&] { return !x.MappedTopLevelPlaces().empty(); }, kDrawDeadline));
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(saver.Running()) << saver.Output();
    for (TSaverProcess* process : {&saver, &wallpaper}) {
        const TSaverProcess::TEnd end = process->Terminate(kEndDeadline);
        EXPECT_TRUE(end.Ended);
        EXPECT_FALSE(end.Signalled);
        EXPECT_EQ(end.ExitCode, 0) << process->Output();
    }
}
