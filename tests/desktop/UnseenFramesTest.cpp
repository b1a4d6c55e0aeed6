// The saver on X11 draws no frame nobody can see: covered by another client's window, or in
// a daemon's window that is unmapped, it sends no pictures to the server (counted through
// RECORD); seen again, the scene goes on, the pause never ends it, and a key while it is
// covered still ends it with 0.

#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/XFrameCount.h"
#include "tests/desktop/XServer.h"
#include "tests/desktop/XSession.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Longer than the frame tick's watchdog: a pause this long must not end the saver.
constexpr auto Unseen = 3s;

// The saver draws: pictures reach the server.
bool Draws(TXFrameCount& frames) {
    const int before = frames.Pictures();
    return WaitUntil([&] { return frames.Pictures() >= before + 5; }, kDrawDeadline);
}

// Nothing reaches the server for a while (one picture already on its way may still come).
bool SendsNothingFor(TXFrameCount& frames, std::chrono::milliseconds period, int& sent) {
    std::this_thread::sleep_for(300ms);
    const int before = frames.Pictures();
    std::this_thread::sleep_for(period);
    sent = frames.Pictures() - before;
    return sent <= 1;
}

void ExpectEndedWithZero(TSaverProcess& saver) {
    const TSaverProcess::TEnd end = saver.WaitForEnd(kEndDeadline);
    EXPECT_TRUE(end.Ended) << saver.Output();
    EXPECT_FALSE(end.Signalled) << saver.Output();
    EXPECT_EQ(end.ExitCode, 0) << saver.Output();
}

struct TUnseenRig {
    explicit TUnseenRig(const std::string& screen = "800x600x24")
        : Server("Xvfb", {"-screen", "0", screen, "-nolisten", "tcp"}) {}

    TXServer Server;
    TTempDir Home;
    std::unique_ptr<TXSession> Session;
    std::unique_ptr<TXFrameCount> Frames;
    std::unique_ptr<TXCover> Cover;

    // Empty when the rig is ready; else why the test skips.
    std::string Problem() {
        if (!Server.IsRunning()) return "no X server (Xvfb) could be started";
        Session = std::make_unique<TXSession>(Server.Display());
        Frames = std::make_unique<TXFrameCount>(Server.Display());
        Cover = std::make_unique<TXCover>(Server.Display());
        if (!Session->Valid() || !Cover->Valid()) return "cannot connect to Xvfb";
        if (!Frames->Valid()) return "the X server has no RECORD extension";
        return {};
    }
    std::unique_ptr<TSaverProcess> Start(const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& extra = {}) {
        std::vector<std::string> command = {Program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return std::make_unique<TSaverProcess>(
            command, SaverEnvironment(Server.Display(), Home.Path(), extra),
            Home.Path() + "/saver.log");
    }
    void PressKey(const std::string& key) {
        const std::string command = "DISPLAY=" + Server.Display() + " xdotool key " + key;
        ASSERT_EQ(std::system(command.c_str()), 0) << "xdotool is needed for the keyboard cases";
    }
};

} // namespace

TEST(UnseenFramesTest, CoveredByAnotherWindowItSendsNothingAndAKeyStillEndsIt) {
    TUnseenRig rig;
    if (const std::string problem = rig.Problem(); !problem.empty()) GTEST_SKIP() << problem;
    auto saver = rig.Start({"/s"});
    ASSERT_TRUE(saver->Started());
    ASSERT_TRUE(Draws(*rig.Frames)) << saver->Output();

    rig.Cover->Show();
    int sent = 0;
    EXPECT_TRUE(SendsNothingFor(*rig.Frames, Unseen, sent)) << sent << " pictures while covered";
    rig.Cover->Hide();
    EXPECT_TRUE(Draws(*rig.Frames)) << "the scene did not go on once uncovered";
    EXPECT_TRUE(saver->Running()) << "the pause ended the saver\n" << saver->Output();

    // The keyboard grab holds under the cover: a key there ends the saver at once.
    rig.Cover->Show();
    std::this_thread::sleep_for(500ms);
    rig.PressKey("a");
    ExpectEndedWithZero(*saver);
    EXPECT_EQ(saver->Output(), "");
}

// Two monitors, one of them covered: its window gets nothing while the other's goes on, and
// uncovered it is drawn again.
TEST(UnseenFramesTest, AMonitorCoveredGetsNoFramesWhileTheOtherGoesOn) {
    TUnseenRig rig("1600x600x24");
    if (const std::string problem = rig.Problem(); !problem.empty()) GTEST_SKIP() << problem;
    for (const char* monitor : {"Left 800/211x600/158+0+0", "Right 800/211x600/158+800+0"}) {
        const std::string command =
            "DISPLAY=" + rig.Server.Display() + " xrandr --setmonitor " + monitor + " none";
        ASSERT_EQ(std::system(command.c_str()), 0) << "xrandr is needed for this case";
    }
    auto saver = rig.Start({"/s"});
    ASSERT_TRUE(saver->Started());
    ASSERT_TRUE(Draws(*rig.Frames)) << saver->Output();
    unsigned long left = 0, right = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto atLeft = rig.Session->MappedWindowsAt(400, 300);
            const auto atRight = rig.Session->MappedWindowsAt(1200, 300);
            left = atLeft.empty() ? 0 : atLeft.front();
            right = atRight.empty() ? 0 : atRight.front();
            return left && right && left != right;
        },
        kDrawDeadline))
        << "one window per monitor";

    rig.Cover->ShowOver(0, 0, 800, 600);
    std::this_thread::sleep_for(300ms); // a picture already on its way may still come
    const int leftBefore = rig.Frames->PicturesIn(left);
    const int rightBefore = rig.Frames->PicturesIn(right);
    std::this_thread::sleep_for(1500ms);
    EXPECT_LE(rig.Frames->PicturesIn(left) - leftBefore, 1) << "pictures under the cover";
    EXPECT_GE(rig.Frames->PicturesIn(right) - rightBefore, 10) << "the seen monitor stopped";

    rig.Cover->Hide();
    const int leftHidden = rig.Frames->PicturesIn(left);
    EXPECT_TRUE(
        WaitUntil([&] { return rig.Frames->PicturesIn(left) >= leftHidden + 5; }, kDrawDeadline))
        << "the uncovered monitor was not drawn again";
    kill(saver->Pid(), SIGTERM);
    ExpectEndedWithZero(*saver);
}

TEST(UnseenFramesTest, ADaemonsWindowUnmappedGetsNoFramesTillMappedAgain) {
    TUnseenRig rig;
    if (const std::string problem = rig.Problem(); !problem.empty()) GTEST_SKIP() << problem;
    const unsigned long window = rig.Session->CreateWindow(640, 480, 0x000000);
    ASSERT_NE(window, 0u);
    auto saver = rig.Start({"-root"}, {"XSCREENSAVER_WINDOW=" + Hex(window)});
    ASSERT_TRUE(saver->Started());
    ASSERT_TRUE(Draws(*rig.Frames)) << saver->Output();

    rig.Cover->Unmap(window);
    int sent = 0;
    EXPECT_TRUE(SendsNothingFor(*rig.Frames, Unseen, sent)) << sent << " pictures while unmapped";
    rig.Cover->Map(window);
    EXPECT_TRUE(Draws(*rig.Frames)) << "the scene did not go on once mapped again";
    // ... and a daemon's cover over its window counts as well.
    rig.Cover->Show();
    EXPECT_TRUE(SendsNothingFor(*rig.Frames, 1000ms, sent)) << sent << " pictures while covered";
    rig.Cover->Hide();
    EXPECT_TRUE(Draws(*rig.Frames));

    ASSERT_TRUE(saver->Running()) << saver->Output();
    kill(saver->Pid(), SIGTERM);
    ExpectEndedWithZero(*saver);
}

// A daemon's window that was covered (its unlock dialog, say) loses what was under the cover:
// the server keeps no copy. Uncovered, the whole scene is shown again, the still sky too,
// though the frames themselves send only what changed.
TEST(UnseenFramesTest, ADaemonsWindowUncoveredShowsTheWholeSceneAgain) {
    TUnseenRig rig;
    if (const std::string problem = rig.Problem(); !problem.empty()) GTEST_SKIP() << problem;
    const unsigned long window = rig.Session->CreateWindow(640, 480, 0x000000);
    ASSERT_NE(window, 0u);
    auto saver = rig.Start({"-root"}, {"XSCREENSAVER_WINDOW=" + Hex(window)});
    ASSERT_TRUE(saver->Started());
    std::string mismatch;
    ASSERT_TRUE(WaitForScene([&] { return rig.Session->Capture(window); }, 640, 480, kDrawDeadline,
                             mismatch))
        << mismatch << saver->Output();
    rig.Cover->Show();
    std::this_thread::sleep_for(500ms);
    rig.Cover->Hide();
    EXPECT_TRUE(WaitForScene([&] { return rig.Session->Capture(window); }, 640, 480, kDrawDeadline,
                             mismatch))
        << "uncovered, the window stayed as the cover left it: " << mismatch;
    kill(saver->Pid(), SIGTERM);
    ExpectEndedWithZero(*saver);
}
