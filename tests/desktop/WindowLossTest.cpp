// A daemon's window that cannot be drawn in, or that goes away under the saver: the saver
// says so in one line, ends in order with 0 and never by a signal, and Xlib's own error
// report (which comes right before its handler ends the process) never shows.

#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/XServer.h"
#include "tests/desktop/XSession.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What an orderly end looks like from outside.
void ExpectOrderlyEnd(const TSaverProcess::TEnd& end, const std::string& output) {
    ASSERT_TRUE(end.Ended) << "still running\n" << output;
    EXPECT_FALSE(end.Signalled) << output;
    EXPECT_EQ(end.ExitCode, 0) << output;
    EXPECT_EQ(output.find("X Error"), std::string::npos) << output;
    EXPECT_LE(CountLines(output), 1) << output;
}

} // namespace

// --- Ids that name no window to draw in ------------------------------------------------------

enum class TUnusable {
    NoSuchWindow,
    OtherServersWindow,
    GraphicsContext,
    Pixmap,
    InputOnlyWindow,
    DestroyedWhileDrawing,
};

struct TUnusableCase {
    const char* Name;
    TUnusable Kind;
    const char* Says; // part of the one line on stderr
};

void PrintTo(const TUnusableCase& c, std::ostream* out) { *out << c.Name; }

class UnusableWindowTest : public testing::TestWithParam<TUnusableCase> {};

TEST_P(UnusableWindowTest, OneLineAndAnOrderlyEnd) {
    TXServer server("Xvfb", {"-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    TTempDir home;

    std::unique_ptr<TXServer> otherServer;
    std::unique_ptr<TXSession> otherSession;
    unsigned long id = 0;
    switch (GetParam().Kind) {
    case TUnusable::NoSuchWindow: id = 0x7fffffff; break;
    case TUnusable::OtherServersWindow:
        // With twice the clients, that server hands out ids from a range ours never uses, so
        // the id surely names nothing here.
        otherServer = std::make_unique<TXServer>(
            "Xvfb", std::vector<std::string>{"-screen", "0", "640x480x24", "-nolisten", "tcp",
                                             "-maxclients", "512"});
        ASSERT_TRUE(otherServer->IsRunning());
        otherSession = std::make_unique<TXSession>(otherServer->Display());
        ASSERT_TRUE(otherSession->Valid());
        id = otherSession->CreateWindow(320, 240, 0x00FF00);
        break;
    case TUnusable::GraphicsContext: id = x.CreateGraphicsContext(); break;
    case TUnusable::Pixmap: id = x.CreatePixmap(400, 300); break;
    case TUnusable::InputOnlyWindow: id = x.CreateInputOnlyWindow(400, 300); break;
    case TUnusable::DestroyedWhileDrawing: id = x.CreateWindow(400, 300, 0x00FF00); break;
    }
    ASSERT_NE(id, 0u);

    TSaverProcess saver(
        {Program, "-root"},
        SaverEnvironment(server.Display(), home.Path(), {"XSCREENSAVER_WINDOW=" + Hex(id)}),
        home.Path() + "/saver.log");
    ASSERT_TRUE(saver.Started());
    if (GetParam().Kind == TUnusable::DestroyedWhileDrawing) {
        std::string mismatch;
        ASSERT_TRUE(WaitForScene([&] { return x.Capture(id); }, 400, 300, kDrawDeadline, mismatch))
            << mismatch << "\n"
            << saver.Output();
        x.DestroyWindow(id);
    }

    // Nobody sends a signal: the saver ends by itself.
    const TSaverProcess::TEnd end = saver.WaitForEnd(kDrawDeadline);
    ExpectOrderlyEnd(end, saver.Output());
    EXPECT_EQ(CountLines(saver.Output()), 1) << saver.Output();
    EXPECT_NE(saver.Output().find(GetParam().Says), std::string::npos) << saver.Output();
    EXPECT_NE(saver.Output().find(Hex(id)), std::string::npos) << saver.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Ids, UnusableWindowTest,
    testing::Values(
        TUnusableCase{"no_such_window", TUnusable::NoSuchWindow, "there is no such window"},
        TUnusableCase{"other_servers_window", TUnusable::OtherServersWindow,
                      "there is no such window"},
        TUnusableCase{"graphics_context", TUnusable::GraphicsContext, "there is no such window"},
        TUnusableCase{"pixmap", TUnusable::Pixmap, "there is no such window"},
        TUnusableCase{"input_only_window", TUnusable::InputOnlyWindow, "input-only"},
        TUnusableCase{"destroyed_while_drawing", TUnusable::DestroyedWhileDrawing,
                      "was destroyed"}),
    [](const testing::TestParamInfo<TUnusableCase>& param) {
        return std::string(param.param.Name);
    });

// --- The daemon's ending, without the daemon's timing ------------------------------------------

// What XScreenSaver does on unblanking: SIGTERM to the saver while the process that owns the
// saver's window goes away (its connection closes, so the server destroys the window). The
// two come in either order, a few milliseconds apart or at once; each offset is one run.
// Negative: the signal first; positive: the window first.
TEST(DaemonEndingTest, SigtermAndTheWindowGoingAwayAtOnceEndInOrder) {
    TXServer server("Xvfb", {"-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    TTempDir home;

    for (const int offsetMs : {-20, -5, -1, 0, 1, 5, 20}) {
        SCOPED_TRACE("offset " + std::to_string(offsetMs) + " ms");
        auto owner = std::make_unique<TXSession>(server.Display());
        ASSERT_TRUE(owner->Valid());
        const unsigned long window = owner->CreateWindow(320, 240, 0x00FF00);
        TSaverProcess saver(
            {Program, "-root"},
            SaverEnvironment(server.Display(), home.Path(), {"XSCREENSAVER_WINDOW=" + Hex(window)}),
            home.Path() + "/saver.log");
        ASSERT_TRUE(saver.Started());
        std::string mismatch;
        ASSERT_TRUE(
            WaitForScene([&] { return x.Capture(window); }, 320, 240, kDrawDeadline, mismatch))
            << mismatch << "\n"
            << saver.Output();

        const auto pause = std::chrono::milliseconds(offsetMs < 0 ? -offsetMs : offsetMs);
        if (offsetMs <= 0) {
            kill(saver.Pid(), SIGTERM);
            std::this_thread::sleep_for(pause);
            owner.reset();
        } else {
            owner.reset();
            std::this_thread::sleep_for(pause);
            kill(saver.Pid(), SIGTERM);
        }
        ExpectOrderlyEnd(saver.WaitForEnd(kEndDeadline), saver.Output());
    }
}

// The window goes away while the saver is still starting (a daemon may give up on it at any
// moment): before the saver looks at it, while it takes it over, or while it starts drawing.
// Nobody sends a signal; the saver notices and ends by itself.
TEST(DaemonEndingTest, TheWindowGoingAwayDuringStartUpEndsInOrder) {
    TXServer server("Xvfb", {"-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TTempDir home;

    for (const int afterMs : {0, 50, 150, 300, 600}) {
        SCOPED_TRACE("after " + std::to_string(afterMs) + " ms");
        auto owner = std::make_unique<TXSession>(server.Display());
        ASSERT_TRUE(owner->Valid());
        const unsigned long window = owner->CreateWindow(320, 240, 0x00FF00);
        TSaverProcess saver(
            {Program, "-root"},
            SaverEnvironment(server.Display(), home.Path(), {"XSCREENSAVER_WINDOW=" + Hex(window)}),
            home.Path() + "/saver.log");
        ASSERT_TRUE(saver.Started());
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        owner.reset();
        ExpectOrderlyEnd(saver.WaitForEnd(kDrawDeadline), saver.Output());
    }
}
