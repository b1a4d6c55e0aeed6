// Another client taking the full screen over the running saver under headless sway: the
// saver asks for it back, covers the output again and has the keys again.

#include "tests/wayland/SwaySession.h"

#include <gtest/gtest.h>

#include <signal.h>

using namespace std::chrono_literals;

namespace {

#define SKIP_WITHOUT_SWAY(session)                                                                 \
    if (!(session).Problem().empty()) GTEST_SKIP() << (session).Problem()

// sway's criteria for the saver's window and for the Setup dialog's (both app_id "ostrelle").
const std::string SaverWindow = "[app_id=\"^ostrelle$\" title=\"^Ostrelle$\"]";
const std::string DialogWindow = "[app_id=\"^ostrelle$\" title=\"^Setup$\"]";

// Whether the window of that title is full screen now, as sway's tree says.
bool FullScreen(const TSwaySession& session, const std::string& title) {
    const std::string tree = session.Message({"-t", "get_tree"});
    const size_t at = tree.find("\"name\": \"" + title + "\"");
    if (at == std::string::npos) return false;
    const size_t mode = tree.find("\"fullscreen_mode\": ", at);
    return mode != std::string::npos && tree.compare(mode + 19, 1, "1") == 0;
}

} // namespace

TEST(WaylandFullScreenTest, TakenByAnotherClientItIsTakenBackAndAKeyStillEndsTheSaver) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    ASSERT_TRUE(session.PlugKeyboard());
    auto saver = session.StartSaver({});
    std::string mismatch;
    ASSERT_TRUE(WaitForScene([&] { return session.Capture("HEADLESS-1"); }, 1024, 768,
                             kDrawDeadline, mismatch))
        << mismatch;
    auto setup = session.StartSaver({"/c"}, "setup");
    ASSERT_TRUE(WaitUntil(
        [&] {
            return session.Message({"-t", "get_tree"}).find("\"name\": \"Setup\"") !=
                   std::string::npos;
        },
        20s))
        << ReadText(session.Log("setup"));
    ASSERT_TRUE(session.Run({"swaymsg", DialogWindow + " fullscreen enable"}));

    // Within a second the saver is full screen again, over the dialog, showing the scene.
    EXPECT_TRUE(WaitUntil([&] { return FullScreen(session, "Ostrelle"); }, 1s))
        << session.Message({"-t", "get_tree"});
    EXPECT_TRUE(
        WaitForScene([&] { return session.Capture("HEADLESS-1"); }, 1024, 768, 3s, mismatch))
        << mismatch;
    // The keys are the saver's again: one ends it with 0, and the dialog stays open.
    session.Run({"wtype", "-k", "a"});
    std::optional<int> status;
    WaitUntil([&] { return (status = session.SaverStatus("saver")).has_value(); }, kEndDeadline);
    EXPECT_EQ(status, 0) << ReadText(session.Log("saver"));
    EXPECT_FALSE(session.SaverStatus("setup").has_value());
    kill(session.SaverPid("setup"), SIGTERM);
}
