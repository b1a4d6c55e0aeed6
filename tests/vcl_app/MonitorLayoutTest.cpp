// Which monitors a standalone saver covers and which of its windows survive a change: the
// rules alone, with the server's reports written out by hand.

#include "x11/MonitorLayout.h"
#include "x11/RootWindow.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Tests two functions that work on plain rectangles, with no server involved. MonitorsToCover
// turns the reports of the screens into the list of areas to cover, and WindowsToKeep compares the
// current areas with the wanted ones to say which windows can stay. Both are driven by tables of
// named cases whose results are compared as whole lists, so order counts. The PrintTo functions
// make failures readable, and an area's values are listed as screen, x, y, width, height.
void PrintTo(const TMonitorArea& a, std::ostream* out) {
    *out << "{screen " << a.Screen << ": " << a.Width << "x" << a.Height << "+" << a.X << "+" << a.Y
         << "}";
}

namespace {

struct TCoverCase {
    std::string Name;
    // A report holds the screen's width and height, then its monitors; its place in this list is
    // the screen's number.
    std::vector<TScreenReport> Screens;
    std::vector<TMonitorArea> Expected;
};

// GoogleTest finds PrintTo through the argument's type, so it must share a namespace with
// TCoverCase. Without it a failure would show raw bytes.
void PrintTo(const TCoverCase& c, std::ostream* out) { *out << c.Name; }

class MonitorsToCoverTest : public testing::TestWithParam<TCoverCase> {};

TEST_P(MonitorsToCoverTest, OneAreaPerMonitorCutToItsScreen) {
    EXPECT_EQ(MonitorsToCover(GetParam().Screens), GetParam().Expected);
}

// Areas are cut to the screen: a 1920x1080 monitor on a 1280x1024 screen leaves 1280x1024, and one
// starting at x 3200 on a screen 3200 wide leaves nothing. A skipped screen still uses up its
// number, so the one after it stays screen 1. The case names become test names and must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Reports, MonitorsToCoverTest,
    testing::Values(
        TCoverCase{"OneMonitor", {{1920, 1080, {{0, 0, 0, 1920, 1080}}}}, {{0, 0, 0, 1920, 1080}}},
        TCoverCase{"SideBySide",
                   {{2944, 1080, {{0, 0, 0, 1920, 1080}, {0, 1920, 0, 1024, 768}}}},
                   {{0, 0, 0, 1920, 1080}, {0, 1920, 0, 1024, 768}}},
        // The screen grew (xrandr --fb) and the monitor stayed: only the monitor.
        TCoverCase{"ScreenLargerThanItsMonitor",
                   {{2000, 1300, {{0, 0, 0, 1920, 1080}}}},
                   {{0, 0, 0, 1920, 1080}}},
        // Mid-resize the monitor may still reach past a screen that already shrank.
        TCoverCase{"MonitorPastTheScreenIsCut",
                   {{1280, 1024, {{0, 0, 0, 1920, 1080}}}},
                   {{0, 0, 0, 1280, 1024}}},
        TCoverCase{"MonitorWhollyOffTheScreenIsLeftOut",
                   {{3200, 1080, {{0, 3200, 0, 640, 480}, {0, 0, 0, 1280, 1024}}}},
                   {{0, 0, 0, 1280, 1024}}},
        TCoverCase{"MirroredOutputsShareOneWindow",
                   {{1920, 1080, {{0, 0, 0, 1920, 1080}, {0, 0, 0, 1920, 1080}}}},
                   {{0, 0, 0, 1920, 1080}}},
        TCoverCase{"EmptyMonitorIsLeftOut",
                   {{1920, 1080, {{0, 0, 0, 0, 0}, {0, 0, 0, 1920, 1080}}}},
                   {{0, 0, 0, 1920, 1080}}},
        // Every output switched off, or a server without RandR: the whole screen.
        TCoverCase{"NoMonitorCoversTheWholeScreen", {{1024, 768, {}}}, {{0, 0, 0, 1024, 768}}},
        TCoverCase{"OnlyEmptyMonitorsCoverTheWholeScreen",
                   {{1024, 768, {{0, 0, 0, 0, 768}}}},
                   {{0, 0, 0, 1024, 768}}},
        // Two X screens (Xvfb -screen 0 ... -screen 1 ...): both, each on its own screen,
        // in the screens' order whichever one DISPLAY names.
        TCoverCase{"EveryScreen",
                   {{800, 600, {{0, 0, 0, 800, 600}}}, {1024, 768, {{1, 0, 0, 1024, 768}}}},
                   {{0, 0, 0, 800, 600}, {1, 0, 0, 1024, 768}}},
        TCoverCase{"SameRectangleOnTwoScreensIsTwoMonitors",
                   {{800, 600, {}}, {800, 600, {}}},
                   {{0, 0, 0, 800, 600}, {1, 0, 0, 800, 600}}},
        TCoverCase{"AScreenThatCannotBeReadIsSkipped",
                   {{0, 0, {}}, {1024, 768, {}}},
                   {{1, 0, 0, 1024, 768}}}),
    [](const testing::TestParamInfo<TCoverCase>& param) { return param.param.Name; });

TEST(MonitorsToCoverTest, AServerReportingVeryManyMonitorsGetsABoundedNumberOfWindows) {
    TScreenReport screen{16000, 100, {}};
    // The 40 monitors lie side by side from x 0 to 4000, all different and inside the 16000x100
    // screen, so only the upper limit can shorten the list.
    for (int i = 0; i < 40; ++i) screen.Monitors.push_back({0, i * 100, 0, 100, 100});
    const auto areas = MonitorsToCover({screen});
    ASSERT_EQ(areas.size(), MaxCoveredMonitors);
    EXPECT_EQ(areas.front(), (TMonitorArea{0, 0, 0, 100, 100}));
}

struct TKeepCase {
    std::string Name;
    std::vector<TMonitorArea> Current;
    std::vector<TMonitorArea> Wanted;
    // One entry per wanted area: the index of the current window to keep for it, or -1 where a new
    // window is needed. A current index that does not appear belongs to a window no longer wanted.
    std::vector<int> Expected;
};

void PrintTo(const TKeepCase& c, std::ostream* out) { *out << c.Name; }

class WindowsToKeepTest : public testing::TestWithParam<TKeepCase> {};

TEST_P(WindowsToKeepTest, KeepsExactlyTheWindowsOfUnchangedMonitors) {
    EXPECT_EQ(WindowsToKeep(GetParam().Current, GetParam().Wanted), GetParam().Expected);
}

const TMonitorArea Left{0, 0, 0, 1920, 1080};
// Starts at x 1920, exactly where Left ends.
const TMonitorArea Right{0, 1920, 0, 1024, 768};

// A window is kept only if screen, position and size all match: Right moved to 0,1080 gives -1
// although its size is the same. In MonitorRemoved the result {1} keeps the second window and
// drops the first.
INSTANTIATE_TEST_SUITE_P(
    Changes, WindowsToKeepTest,
    testing::Values(TKeepCase{"NothingChanged", {Left, Right}, {Left, Right}, {0, 1}},
                    TKeepCase{"ResolutionChange", {Left}, {{0, 0, 0, 1280, 1024}}, {-1}},
                    TKeepCase{"MonitorAdded", {Left}, {Left, Right}, {0, -1}},
                    TKeepCase{"MonitorRemoved", {Left, Right}, {Right}, {1}},
                    TKeepCase{
                        "MonitorMoved", {Left, Right}, {Left, {0, 0, 1080, 1024, 768}}, {0, -1}},
                    TKeepCase{"OrderSwapped", {Left, Right}, {Right, Left}, {1, 0}},
                    // Two windows on the same rectangle (another screen): each kept once.
                    TKeepCase{"SameRectangleOnTwoScreens",
                              {{0, 0, 0, 800, 600}, {1, 0, 0, 800, 600}},
                              {{1, 0, 0, 800, 600}, {0, 0, 0, 800, 600}},
                              {1, 0}},
                    TKeepCase{"FromNothing", {}, {Left}, {-1}},
                    TKeepCase{"ToNothing", {Left}, {}, {}}),
    [](const testing::TestParamInfo<TKeepCase>& param) { return param.param.Name; });

} // namespace

// The root window a wallpaper draws in is hidden only where one window covers all of it.
TEST(RootCover, OneViewableWindowOverTheWholeScreenHidesIt) {
    struct TCase {
        const char* Name;
        std::vector<TWindowBox> Windows;
        bool Covered;
    };
    const TCase cases[] = {
        {"no window", {}, false},
        {"a full-screen window", {{0, 0, 1280, 720, true}}, true},
        {"larger, with its border off screen", {{-1, -1, 1282, 722, true}}, true},
        {"an unmapped one", {{0, 0, 1280, 720, false}}, false},
        {"a row short", {{0, 0, 1280, 719, true}}, false},
        {"moved a pixel", {{1, 0, 1280, 720, true}}, false},
        // Two halves leave nothing seen either, but no desktop covers its root that way.
        {"two halves", {{0, 0, 640, 720, true}, {640, 0, 640, 720, true}}, false},
        {"a small one and a full-screen one",
         {{10, 10, 50, 50, true}, {0, 0, 1280, 720, true}},
         true},
    };
    for (const TCase& c : cases) EXPECT_EQ(CoversScreen(c.Windows, 1280, 720), c.Covered) << c.Name;
}
