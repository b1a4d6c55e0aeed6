// A pause is not a stall: a daemon stops its saver (SIGSTOP) while its unlock dialog is up
// and continues it later. The saver must go on drawing, on its own and in a daemon's window,
// however long the pause was beyond the frame watchdog's two seconds.

#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/XServer.h"
#include "tests/desktop/XSession.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Longer than the watchdog's two seconds, with room to spare.
constexpr auto kPause = 3s;

// The rows of the sea between the sky and the rocks (scene rows 390 to 420) where the
// scene of an output of that size lands.
TImage SeaBand(const TImage& image, int width, int height) {
    const TPlace place = SceneFit(width, height);
    const int top = place.Y + 390 * place.Height / 600;
    const int bottom = place.Y + 420 * place.Height / 600;
    return image.Crop(place.X, top, place.Width, bottom - top);
}

struct TPauseCase {
    const char* Name;
    bool InDaemonWindow;
};

void PrintTo(const TPauseCase& c, std::ostream* out) { *out << c.Name; }

class PauseTest : public testing::TestWithParam<TPauseCase> {};

TEST_P(PauseTest, AfterStopAndContinueTheSaverGoesOnDrawing) {
    TXServer server("Xvfb", {"-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    TTempDir home;

    unsigned long window = 0; // the root: the standalone saver covers the screen
    int width = 800, height = 600;
    std::vector<std::string> arguments = {Program, "/s"};
    std::vector<std::string> extra;
    if (GetParam().InDaemonWindow) {
        width = 400;
        height = 300;
        window = x.CreateWindow(width, height, 0x00FF00);
        arguments = {Program, "-root"};
        extra.push_back("XSCREENSAVER_WINDOW=" + Hex(window));
    }
    TSaverProcess saver(arguments, SaverEnvironment(server.Display(), home.Path(), extra),
                        home.Path() + "/saver.log");
    ASSERT_TRUE(saver.Started());
    const auto capture = [&] { return x.Capture(window); };
    std::string mismatch;
    ASSERT_TRUE(WaitForScene(capture, width, height, kDrawDeadline, mismatch)) << mismatch << "\n"
                                                                               << saver.Output();

    ASSERT_EQ(kill(saver.Pid(), SIGSTOP), 0);
    const TImage stopped = capture();
    std::this_thread::sleep_for(kPause);
    EXPECT_EQ(SeaBand(capture(), width, height).Pixels, SeaBand(stopped, width, height).Pixels)
        << "the sea moved while the saver was stopped";
    ASSERT_EQ(kill(saver.Pid(), SIGCONT), 0);

    // The first tick after the continue would have ended it; the sea moves on instead.
    const TImage resumed = SeaBand(capture(), width, height);
    EXPECT_TRUE(WaitUntil(
        [&] { return SeaBand(capture(), width, height).Pixels != resumed.Pixels; }, kEndDeadline))
        << "the sea stands still after the continue\n"
        << saver.Output();
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(saver.Running()) << "the saver ended after the pause\n" << saver.Output();
    EXPECT_TRUE(WaitForScene(capture, width, height, kEndDeadline, mismatch)) << mismatch;

    const TSaverProcess::TEnd end = saver.Terminate(kEndDeadline);
    ASSERT_TRUE(end.Ended);
    EXPECT_FALSE(end.Signalled);
    EXPECT_EQ(end.ExitCode, 0);
    EXPECT_EQ(saver.Output(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, PauseTest,
                         testing::Values(TPauseCase{"standalone", false},
                                         TPauseCase{"daemon_window", true}),
                         [](const testing::TestParamInfo<TPauseCase>& param) {
                             return std::string(param.param.Name);
                         });

} // namespace
