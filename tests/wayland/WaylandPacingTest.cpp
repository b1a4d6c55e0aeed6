// What the Wayland saver sends while nothing of it can be seen, and its windows as the
// outputs change: under a headless sway of the test's own, the saver's requests read from
// its own WAYLAND_DEBUG log (every request it sends, one line each).

#include "tests/wayland/SwaySession.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

#define SKIP_WITHOUT_SWAY(session)                                                                 \
    if (!(session).Problem().empty()) GTEST_SKIP() << (session).Problem()

// How many lines of the program's log hold all of the words.
int CountLines(const TSwaySession& session, const std::string& name,
               const std::vector<std::string>& words) {
    const std::string log = ReadText(session.Log(name));
    int count = 0;
    for (size_t at = 0, end; at < log.size(); at = end + 1) {
        end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        const std::string_view line(log.data() + at, end - at);
        if (std::all_of(words.begin(), words.end(), [&](const std::string& word) {
                return line.find(word) != std::string_view::npos;
            }))
            ++count;
    }
    return count;
}

// How many lines of the saver's log hold the request.
int CountRequests(const TSwaySession& session, const std::string& name,
                  const std::string& request) {
    return CountLines(session, name, {" -> ", request});
}

int Commits(const TSwaySession& session) { return CountRequests(session, "saver", ".commit("); }

std::optional<int> PressKeyAndWait(const TSwaySession& session) {
    // The session's keyboard was plugged in before the saver started: it has taken it on.
    session.Run({"wtype", "-k", "q"});
    std::optional<int> status;
    WaitUntil([&] { return (status = session.SaverStatus("saver")).has_value(); }, kEndDeadline);
    return status;
}

} // namespace

// On a workspace that is not shown the compositor asks for no frame, and the saver sends
// none; shown again, the scene goes on (the pause is no stalled timer) and a key ends it.
TEST(WaylandPacingTest, AHiddenWorkspaceGetsNoFramesAndTheSceneGoesOnWhenShown) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    ASSERT_TRUE(session.PlugKeyboard());
    auto saver = session.StartSaver({}, "saver", {"WAYLAND_DEBUG=client"});
    ASSERT_TRUE(saver->Started());
    std::string mismatch;
    ASSERT_TRUE(WaitForScene([&] { return session.Capture("HEADLESS-1"); }, 1024, 768,
                             kDrawDeadline, mismatch))
        << mismatch;
    const int shown = Commits(session);
    std::this_thread::sleep_for(500ms);
    EXPECT_GE(Commits(session), shown + 5) << "the saver draws while it can be seen";

    session.Message({"workspace", "2"});
    std::this_thread::sleep_for(300ms); // a frame already asked for may still come
    const int hidden = Commits(session);
    std::this_thread::sleep_for(3s); // longer than the tick's watchdog
    EXPECT_LE(Commits(session), hidden + 1) << "frames were sent to a hidden workspace";

    session.Message({"workspace", "1"});
    EXPECT_TRUE(WaitUntil([&] { return Commits(session) >= hidden + 5; }, 5s))
        << "the scene did not go on once shown again";
    EXPECT_TRUE(WaitForScene([&] { return session.Capture("HEADLESS-1"); }, 1024, 768,
                             kDrawDeadline, mismatch))
        << mismatch;
    EXPECT_FALSE(session.SaverStatus("saver").has_value()) << "the pause ended the saver";
    EXPECT_EQ(PressKeyAndWait(session), 0);
}

// Monitors powered off (swayidle's `output * dpms off`) present no frames, so the compositor
// asks for none and the saver sends none, for longer than the tick's watchdog, without ending;
// powered on again, the scene goes on and a key ends it.
TEST(WaylandPacingTest, PoweredOffOutputsGetNoFramesAndTheSceneGoesOnWhenPoweredOn) {
    TSwaySession session("1024x768", TSwayOutputs::Windows, 1);
    SKIP_WITHOUT_SWAY(session);
    ASSERT_TRUE(session.PlugKeyboard());
    auto saver = session.StartSaver({}, "saver", {"WAYLAND_DEBUG=client"});
    ASSERT_TRUE(saver->Started());
    ASSERT_TRUE(WaitUntil([&] { return Commits(session) > 5; }, kDrawDeadline));
    const int lit = Commits(session);
    std::this_thread::sleep_for(500ms);
    EXPECT_GE(Commits(session), lit + 5) << "the saver draws while its output is on";

    ASSERT_TRUE(session.PowerOutputs(false));
    std::this_thread::sleep_for(300ms); // a frame already asked for may still come
    const int off = Commits(session);
    std::this_thread::sleep_for(3s);
    EXPECT_LE(Commits(session), off + 1) << "frames were sent to an output that is off";
    EXPECT_FALSE(session.SaverStatus("saver").has_value()) << "the pause ended the saver";

    ASSERT_TRUE(session.PowerOutputs(true));
    EXPECT_TRUE(WaitUntil([&] { return Commits(session) >= off + 5; }, 5s))
        << "the scene did not go on once the output was on again";
    EXPECT_EQ(CountRequests(session, "saver", ".get_toplevel("), 1)
        << "the saver's window was made anew";
    EXPECT_FALSE(session.SaverStatus("saver").has_value()) << "the pause ended the saver";
    EXPECT_EQ(PressKeyAndWait(session), 0);
}

// Another client that takes the full screen over the saver's and insists on it (asks again
// whenever it loses it, as the saver does) covers it: the saver asks back once, then leaves it
// to that client instead of fighting, sends nothing while covered, and ends in order with 0 once
// it has gone without the full screen for the watch's time, so that a saver behind another
// window does not hold the one-saver claim.
TEST(WaylandPacingTest, CoveredByAClientThatInsistsOnTheFullScreenItSendsNothingAndEnds) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    auto saver = session.StartSaver({}, "saver", {"WAYLAND_DEBUG=client"});
    ASSERT_TRUE(saver->Started());
    std::string mismatch;
    ASSERT_TRUE(ShowsScene(session, "HEADLESS-1", 1024, 768, mismatch)) << mismatch;
    const int asked = CountRequests(session, "saver", ".set_fullscreen(");

    constexpr uint32_t CoverColour = 0xC03080;
    TSaverProcess cover(session.As({COVER_CLIENT, "--insist", "C03080"}), {"PATH=/usr/bin:/bin"},
                        session.Log("cover"));
    // Full screen, lost to the saver asking back, full screen again.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return CountLines(session, "cover", {"configure", " fullscreen"}) >= 2;
        },
        10s))
        << ReadText(session.Log("cover"));
    std::this_thread::sleep_for(300ms); // a frame already asked for may still come
    const int covered = Commits(session);
    const TImage picture = session.Capture("HEADLESS-1");
    ASSERT_GT(picture.Width, 0);
    EXPECT_EQ(picture.Pixels[size_t(picture.Height / 2) * size_t(picture.Width) +
                             size_t(picture.Width / 2)],
              CoverColour)
        << "the cover does not show";

    std::optional<int> status;
    EXPECT_TRUE(WaitUntil([&] { return (status = session.SaverStatus("saver")).has_value(); },
                          3s + kEndDeadline)) // the watch gives up after 3 s
        << "the saver behind another window did not end";
    EXPECT_EQ(status, 0);
    EXPECT_LE(Commits(session), covered + 1) << "frames were sent behind the cover";
    EXPECT_EQ(CountRequests(session, "saver", ".set_fullscreen("), asked + 1)
        << "the saver fought the cover for the full screen";
    EXPECT_EQ(CountLines(session, "cover", {"configure", " windowed"}), 2)
        << "the cover lost the full screen again: " << ReadText(session.Log("cover"));
    for (const pid_t child : ChildrenOf(cover.Pid())) kill(child, SIGTERM);
    cover.WaitForEnd(3s);
}

// The compositor going while the saver's frames are paused (no tick runs then) still ends
// the saver in order with 0.
TEST(WaylandPacingTest, TheCompositorGoingWhileNothingIsShownEndsItWithZero) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    auto saver = session.StartSaver({}, "saver", {"WAYLAND_DEBUG=client"});
    ASSERT_TRUE(saver->Started());
    ASSERT_TRUE(WaitUntil([&] { return Commits(session) > 5; }, kDrawDeadline));
    session.Message({"workspace", "2"});
    std::this_thread::sleep_for(500ms);
    session.EndCompositor();
    std::optional<int> status;
    EXPECT_TRUE(WaitUntil([&] { return (status = session.SaverStatus("saver")).has_value(); },
                          kEndDeadline));
    EXPECT_EQ(status, 0);
}

// Outputs plugged in one by one: one new window for each, those of the others kept.
TEST(WaylandPacingTest, EachOutputAddedGetsOneWindowAndTheOthersKeepTheirs) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    ASSERT_TRUE(session.PlugKeyboard());
    auto saver = session.StartSaver({}, "saver", {"WAYLAND_DEBUG=client"});
    ASSERT_TRUE(saver->Started());
    ASSERT_TRUE(WaitUntil([&] { return session.SaverWindows() == 1; }, kDrawDeadline));
    for (int outputs = 2; outputs <= 5; ++outputs) {
        ASSERT_TRUE(session.Run({"swaymsg", "create_output"}));
        ASSERT_TRUE(WaitUntil([&] { return session.SaverWindows() == outputs; }, 5s))
            << session.SaverWindows() << " saver windows for " << outputs << " outputs";
    }
    EXPECT_EQ(CountRequests(session, "saver", ".get_toplevel("), 5);
    EXPECT_EQ(PressKeyAndWait(session), 0);
}

// A key pressed while an output is being unplugged (for a moment the keyboard may be on no
// window of ours, and come back with the key already held) still ends the saver. The key comes
// from a keyboard already on the seat, at moments around the unplugging.
TEST(WaylandPacingTest, AKeyWhileAnOutputIsUnpluggedEndsTheSaver) {
    for (const int keyAfterMs : {-150, 0, 50, 150, 300}) {
        SCOPED_TRACE(keyAfterMs);
        TSwaySession session("1600x600", TSwayOutputs::Windows, 2);
        SKIP_WITHOUT_SWAY(session);
        ASSERT_TRUE(session.PlugKeyboard());
        auto saver = session.StartSaver({});
        ASSERT_TRUE(saver->Started());
        ASSERT_TRUE(WaitUntil([&] { return session.SaverWindows() == 2; }, kDrawDeadline));
        std::this_thread::sleep_for(1s);
        // The key comes after the delay (from a keyboard of its own; the seat's keyboard,
        // which the saver took on as it started, carries it).
        constexpr int KeyDelayMs = 1500;
        std::thread key([&] {
            session.Run({"wtype", "-s", std::to_string(KeyDelayMs), "-k", "q"});
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(KeyDelayMs - keyAfterMs));
        // The focused window's output: the compositor moves its workspace onto the other.
        session.Unplug("WL-1");
        key.join();
        std::optional<int> status;
        WaitUntil([&] { return (status = session.SaverStatus("saver")).has_value(); },
                  kEndDeadline);
        EXPECT_EQ(status, 0) << ReadText(session.Log("saver"));
    }
}
