// The standalone saver while the monitors change under it (a resolution change, the screen
// grown, a monitor switched off, on, moved, or set by hand) and on a display with two X
// screens: each monitor covered by one window showing the whole scene, none left for a
// monitor that went, the scene going on and the keyboard held throughout.

#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/SceneCheck.h"
#include "tests/desktop/VncLayout.h"
#include "tests/desktop/XServer.h"
#include "tests/desktop/XSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A change is followed well within a second on an idle machine (docs/RELIABILITY.md has the
// figures); the bound leaves room for a loaded one.
constexpr auto kFollowDeadline = 5s;

std::string Describe(const std::vector<TPlace>& places) {
    std::ostringstream text;
    for (const TPlace& p : places)
        text << " " << p.Width << "x" << p.Height << "+" << p.X << "+" << p.Y;
    return places.empty() ? " none" : text.str();
}

std::vector<TPlace> Sorted(std::vector<TPlace> places) {
    std::sort(places.begin(), places.end(), [](const TPlace& a, const TPlace& b) {
        return std::tie(a.X, a.Y, a.Width, a.Height) < std::tie(b.X, b.Y, b.Width, b.Height);
    });
    return places;
}

bool SamePlaces(const std::vector<TPlace>& a, const std::vector<TPlace>& b) {
    const auto x = Sorted(a), y = Sorted(b);
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const TPlace& p, const TPlace& q) {
        return p.X == q.X && p.Y == q.Y && p.Width == q.Width && p.Height == q.Height;
    });
}

// Empty when the screen shows exactly one window per monitor and, on each, the whole scene
// fitted with black bars up to the monitor's edges; otherwise what is wrong.
std::string CoverageMismatch(TXSession& x, const std::vector<TPlace>& monitors, TImage& root,
                             bool sceneChecked = true) {
    const std::vector<TPlace> windows = x.MappedTopLevelPlaces();
    if (!SamePlaces(windows, monitors))
        return "the windows are at" + Describe(windows) + ", the monitors at" + Describe(monitors);
    root = x.Capture(0);
    if (!sceneChecked) return {};
    for (const TPlace& m : monitors) {
        const TImage part = root.Crop(m.X, m.Y, m.Width, m.Height);
        if (part.Width != m.Width || part.Height != m.Height)
            return "the screen does not hold the monitor" + Describe({m});
        const TPlace fit = SceneFit(m.Width, m.Height);
        std::string mismatch = SceneMismatch(part, fit);
        if (mismatch.empty()) mismatch = BarsMismatch(part, fit);
        if (!mismatch.empty()) return "on the monitor" + Describe({m}) + ": " + mismatch;
    }
    return {};
}

// The scene is still animated: two pictures of the monitor a few ticks apart differ.
bool SceneMoves(TXSession& x, const TPlace& m) {
    const TImage before = x.Capture(0).Crop(m.X, m.Y, m.Width, m.Height);
    std::this_thread::sleep_for(400ms);
    const TImage after = x.Capture(0).Crop(m.X, m.Y, m.Width, m.Height);
    return before.Pixels != after.Pixels;
}

// The saver holds the keyboard, or takes it back within its retake period (250 ms).
bool KeyboardHeld(TXSession& x, unsigned long window) {
    return WaitUntil([&] { return !x.KeyboardFree(window); }, 1s);
}

int RunXrandr(const std::string& display, const std::string& arguments) {
    const std::string command = "DISPLAY=" + display + " xrandr " + arguments;
    return std::system(command.c_str());
}

struct TChange {
    std::string Arguments; // for xrandr
    std::vector<TPlace> Monitors;
    bool SceneChecked = true; // false where the screen is too small to tell
};

// Applies each change in turn and checks the saver's windows and pictures after it.
void FollowChanges(TXSession& x, const std::string& display, TSaverProcess& saver,
                   const std::vector<TChange>& changes, const std::string& picturePrefix) {
    int step = 0;
    for (const TChange& change : changes) {
        SCOPED_TRACE("xrandr " + change.Arguments);
        ASSERT_EQ(RunXrandr(display, change.Arguments), 0);
        TImage root;
        std::string mismatch;
        const bool followed = WaitUntil(
            [&] {
                mismatch = CoverageMismatch(x, change.Monitors, root, change.SceneChecked);
                return mismatch.empty();
            },
            kFollowDeadline);
        WritePpm(root, picturePrefix + std::to_string(++step) + ".ppm");
        ASSERT_TRUE(followed) << mismatch << "\n" << saver.Output();
        ASSERT_TRUE(saver.Running()) << saver.Output();
        if (change.SceneChecked) {
            EXPECT_TRUE(SceneMoves(x, change.Monitors.front())) << "the scene stands still";
        }
        const auto windows =
            x.MappedWindowsAt(change.Monitors.front().X + 1, change.Monitors.front().Y + 1);
        ASSERT_FALSE(windows.empty());
        EXPECT_TRUE(KeyboardHeld(x, windows.front())) << "the saver let the keyboard go";
    }
}

void EndWithAKey(const std::string& display, TSaverProcess& saver) {
    if (!ProgramOnPath("xdotool")) GTEST_SKIP() << "xdotool presses the key";
    const std::string press = "DISPLAY=" + display + " xdotool key space";
    ASSERT_EQ(std::system(press.c_str()), 0);
    const TSaverProcess::TEnd end = saver.WaitForEnd(kEndDeadline);
    ASSERT_TRUE(end.Ended) << "a key did not end the saver";
    EXPECT_FALSE(end.Signalled) << saver.Output();
    EXPECT_EQ(end.ExitCode, 0) << saver.Output();
}

class TVncServer {
public:
    explicit TVncServer(const std::string& home, const std::string& geometry)
        : FSocket(home + "/vnc"),
          FServer("Xvnc", {"-geometry", geometry, "-depth", "24", "-SecurityTypes", "None",
                           "-rfbport", "-1", "-rfbunixpath", FSocket, "-nolisten", "tcp"}) {}
    bool IsRunning() const { return FServer.IsRunning(); }
    const std::string& Display() const { return FServer.Display(); }
    const std::string& Socket() const { return FSocket; }

private:
    std::string FSocket;
    TXServer FServer;
};

bool ToolsForMonitorChanges(std::string& missing) {
    for (const char* program : {"Xvnc", "xrandr"})
        if (!ProgramOnPath(program)) {
            missing = std::string(program) + " changes the monitors";
            return false;
        }
    return true;
}

} // namespace

// --- Monitors that change under the saver ---------------------------------------------------

TEST(MonitorChangeTest, StandaloneSaverFollowsResolutionChangesAndAGrownScreen) {
    std::string missing;
    if (!ToolsForMonitorChanges(missing)) GTEST_SKIP() << missing;
    TTempDir home;
    TVncServer server(home.Path(), "1920x1080");
    if (!server.IsRunning()) GTEST_SKIP() << "Xvnc could not be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());

    TSaverProcess saver({Program, "/s"}, SaverEnvironment(server.Display(), home.Path(), {}),
                        home.Path() + "/saver.log");
    ASSERT_TRUE(saver.Started());
    TImage root;
    std::string mismatch;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return (mismatch = CoverageMismatch(x, {{0, 0, 1920, 1080}}, root)).empty();
        },
        kDrawDeadline))
        << mismatch << "\n"
        << saver.Output();

    FollowChanges(x, server.Display(), saver,
                  {
                      // Smaller and squarer: bars above and below, no picture cut at the right.
                      {"-s 1280x1024", {{0, 0, 1280, 1024}}},
                      // Taller: the scene reaches the new bottom rows.
                      {"-s 1920x1200", {{0, 0, 1920, 1200}}},
                      // The screen grows past its one monitor: the monitor stays covered.
                      {"--fb 2000x1300", {{0, 0, 1920, 1200}}},
                      {"-s 1600x1200", {{0, 0, 1600, 1200}}},
                      {"-s 1920x1080", {{0, 0, 1920, 1080}}},
                  },
                  "monitor-change-resolution-");
    EndWithAKey(server.Display(), saver);
}

TEST(MonitorChangeTest, StandaloneSaverFollowsMonitorsSwitchedOffOnMovedAndSetByHand) {
    std::string missing;
    if (!ToolsForMonitorChanges(missing)) GTEST_SKIP() << missing;
    TTempDir home;
    TVncServer server(home.Path(), "800x600");
    if (!server.IsRunning()) GTEST_SKIP() << "Xvnc could not be started";
    // Xvnc makes one output per monitor a VNC client asks for; xrandr then switches them.
    TVncLayout layout;
    std::string error;
    ASSERT_TRUE(layout.Apply(server.Socket(), {{0, 0, 1024, 768}, {1024, 0, 800, 600}}, error))
        << error;
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    ASSERT_TRUE(WaitUntil([&] { return x.RootWidth() == 1824; }, 10s))
        << "the layout was not taken";

    TSaverProcess saver({Program, "/s"}, SaverEnvironment(server.Display(), home.Path(), {}),
                        home.Path() + "/saver.log");
    ASSERT_TRUE(saver.Started());
    TImage root;
    std::string mismatch;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return (mismatch = CoverageMismatch(x, {{0, 0, 1024, 768}, {1024, 0, 800, 600}}, root))
                .empty();
        },
        kDrawDeadline))
        << mismatch << "\n"
        << saver.Output();

    FollowChanges(x, server.Display(), saver,
                  {
                      {"--output VNC-1 --off", {{0, 0, 1024, 768}}},
                      {"--output VNC-1 --mode 1280x1024 --pos 0x768",
                       {{0, 0, 1024, 768}, {0, 768, 1280, 1024}}},
                      {"--output VNC-0 --pos 1280x0 --output VNC-1 --pos 0x0",
                       {{1280, 0, 1024, 768}, {0, 0, 1280, 1024}}},
                      // A monitor of RandR 1.5 made by hand, on the part of the screen below the
                      // first output that no output shows; the server says nothing of it.
                      {"--setmonitor Extra 1024/100x256/25+1280+768 none",
                       {{1280, 0, 1024, 768}, {0, 0, 1280, 1024}, {1280, 768, 1024, 256}}},
                      {"--delmonitor Extra", {{1280, 0, 1024, 768}, {0, 0, 1280, 1024}}},
                      // Every output off (a laptop's lid shut with nothing docked): the screen
                      // shrinks to its least size, one window covers it, and SDL lists no
                      // display at all for a while.
                      {"--output VNC-0 --off --output VNC-1 --off", {{0, 0, 32, 32}}, false},
                      {"--output VNC-0 --mode 1024x768 --pos 0x0", {{0, 0, 1024, 768}}},
                      // Off again, and the key below ends the saver while SDL lists nothing.
                      {"--output VNC-0 --off", {{0, 0, 32, 32}}, false},
                  },
                  "monitor-change-outputs-");
    EndWithAKey(server.Display(), saver);
}

// --- Every X screen -----------------------------------------------------------------------

// One display with two X screens of different sizes, and a connection to each.
struct TTwoScreens {
    TXServer Server{
        "Xvfb", {"-screen", "0", "800x600x24", "-screen", "1", "1024x768x24", "-nolisten", "tcp"}};
    TXSession First{Server.Display() + ".0"};
    TXSession Second{Server.Display() + ".1"};
};

struct TScreenCase {
    const char* Name;
    const char* Screen; // what DISPLAY names after the display number
};

void PrintTo(const TScreenCase& c, std::ostream* out) { *out << c.Name; }

class EveryScreenTest : public testing::TestWithParam<TScreenCase> {};

TEST_P(EveryScreenTest, StandaloneSaverCoversBothScreensAndASecondOneEndsAtOnce) {
    TTwoScreens screens;
    if (!screens.Server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXServer& server = screens.Server;
    TXSession& screen0 = screens.First;
    TXSession& screen1 = screens.Second;
    ASSERT_TRUE(screen0.Valid());
    ASSERT_TRUE(screen1.Valid());
    TTempDir home;

    const std::string display = server.Display() + GetParam().Screen;
    TSaverProcess saver({Program, "/s"}, SaverEnvironment(display, home.Path(), {}),
                        home.Path() + "/saver.log");
    ASSERT_TRUE(saver.Started());
    TImage root0, root1;
    std::string mismatch;
    const bool shown = WaitUntil(
        [&] {
            mismatch = CoverageMismatch(screen0, {{0, 0, 800, 600}}, root0);
            if (mismatch.empty()) mismatch = CoverageMismatch(screen1, {{0, 0, 1024, 768}}, root1);
            return mismatch.empty();
        },
        kDrawDeadline);
    WritePpm(root0, std::string("every-screen-") + GetParam().Name + "-0.ppm");
    WritePpm(root1, std::string("every-screen-") + GetParam().Name + "-1.ppm");
    ASSERT_TRUE(shown) << mismatch << "\n" << saver.Output();
    const auto window1 = screen1.MappedWindowsAt(512, 384);
    ASSERT_FALSE(window1.empty());
    EXPECT_TRUE(KeyboardHeld(screen1, window1.front())) << "the saver let the keyboard go";

    // A second saver, whichever screen it is started on, finds the display taken.
    for (const char* other : {".0", ".1"}) {
        TSaverProcess second({Program, "/s"},
                             SaverEnvironment(server.Display() + other, home.Path(), {}),
                             home.Path() + "/second.log");
        const TSaverProcess::TEnd end = second.WaitForEnd(kEndDeadline);
        EXPECT_TRUE(end.Ended) << "a second saver on screen " << other << " kept running";
        EXPECT_EQ(end.ExitCode, 0) << second.Output();
    }
    ASSERT_TRUE(saver.Running()) << saver.Output();
    EndWithAKey(display, saver);
}

INSTANTIATE_TEST_SUITE_P(Displays, EveryScreenTest,
                         testing::Values(TScreenCase{"FirstScreen", ""},
                                         TScreenCase{"SecondScreen", ".1"}),
                         [](const testing::TestParamInfo<TScreenCase>& param) {
                             return std::string(param.param.Name);
                         });

// A daemon's window on the second screen: drawn in, and nothing of the saver's own appears
// on either screen.
TEST(EveryScreenTest, DaemonWindowOnTheSecondScreenShowsTheScene) {
    TTwoScreens screens;
    if (!screens.Server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXServer& server = screens.Server;
    TXSession& screen0 = screens.First;
    TXSession& screen1 = screens.Second;
    ASSERT_TRUE(screen0.Valid());
    ASSERT_TRUE(screen1.Valid());
    TTempDir home;
    const unsigned long window = screen1.CreateWindow(640, 480, 0x00FF00);

    TSaverProcess saver({Program, "-root"},
                        SaverEnvironment(server.Display() + ".1", home.Path(),
                                         {"XSCREENSAVER_WINDOW=" + Hex(window)}),
                        home.Path() + "/saver.log");
    ASSERT_TRUE(saver.Started());
    std::string mismatch;
    const auto capture = [&] { return screen1.Capture(window); };
    ASSERT_TRUE(WaitForScene(capture, 640, 480, kDrawDeadline, mismatch)) << mismatch << "\n"
                                                                          << saver.Output();
    // Mapped windows only: a session bus that libdbus starts on the way (dbus-launch) makes
    // an unmapped one of its own.
    EXPECT_TRUE(SamePlaces(screen0.MappedTopLevelPlaces(), {}))
        << "the saver showed a window of its own on the first screen";
    EXPECT_TRUE(SamePlaces(screen1.MappedTopLevelPlaces(), {{0, 0, 640, 480}}))
        << "the saver showed a window of its own on the second screen";
    const TSaverProcess::TEnd end = saver.Terminate(kEndDeadline);
    ASSERT_TRUE(end.Ended);
    EXPECT_EQ(end.ExitCode, 0) << saver.Output();
}

// The wallpaper on X11 draws into the root window of every screen of the display.
TEST(EveryScreenTest, WallpaperDrawsIntoTheRootWindowOfEveryScreen) {
    TTwoScreens screens;
    if (!screens.Server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    ASSERT_TRUE(screens.First.Valid());
    ASSERT_TRUE(screens.Second.Valid());
    TTempDir home;
    TSaverProcess saver({Program, "--wallpaper"},
                        SaverEnvironment(screens.Server.Display(), home.Path(), {}),
                        home.Path() + "/saver.log");
    ASSERT_TRUE(saver.Started());
    std::string mismatch;
    EXPECT_TRUE(
        WaitForScene([&] { return screens.First.Capture(0); }, 800, 600, kDrawDeadline, mismatch))
        << "first screen: " << mismatch << "\n"
        << saver.Output();
    EXPECT_TRUE(
        WaitForScene([&] { return screens.Second.Capture(0); }, 1024, 768, kDrawDeadline, mismatch))
        << "second screen: " << mismatch << "\n"
        << saver.Output();
    const TSaverProcess::TEnd end = saver.Terminate(kEndDeadline);
    ASSERT_TRUE(end.Ended);
    EXPECT_EQ(end.ExitCode, 0) << saver.Output();
}
