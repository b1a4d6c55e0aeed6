// The scene as the desktop's wallpaper (--wallpaper) and as a locker's moving background, in a
// headless sway: a layer surface under every window, seen with grim, its requests read from
// WAYLAND_DEBUG's record. The locker's side is played by wayland_global_filter, which hands the
// saver an already connected socket (WAYLAND_SOCKET) to the same sway and announces only the
// globals such a locker's nested compositor offers: no seat, no xdg-shell.

#include "tests/wayland/SwaySession.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace {

#define SKIP_WITHOUT_SWAY(session)                                                                 \
    if (!(session).Problem().empty()) GTEST_SKIP() << (session).Problem()

const std::string Filter = OSTRELLE_GLOBAL_FILTER;

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Black at the left edge: the letterbox's bar at 16:9, which the wallpaper leaves black.
bool LeftBarBlack(const TSwaySession& session, const std::string& output) {
    const TImage image = session.Capture(output);
    if (image.Width < 100) return false;
    for (int y = 0; y < image.Height; y += 37)
        if ((image.At(20, y) & 0xF0F0F0) != 0) return false;
    return true;
}

// The filter's first line says its pid; the saver's log follows in the same file.
pid_t FilterPid(const std::string& log) {
    const std::string text = ReadText(log);
    return text.rfind("pid ", 0) == 0 ? pid_t(std::atol(text.c_str() + 4)) : 0;
}

} // namespace

TEST(WaylandWallpaperTest, LiesUnderWindowsTakesNoKeysAndDrawsOnlyWhatCanBeSeen) {
    TSwaySession session("1280x720");
    SKIP_WITHOUT_SWAY(session);
    // A keyboard on the seat from the start: the wallpaper could take it on, and the saver
    // started later does as it starts.
    ASSERT_TRUE(session.PlugKeyboard());
    auto wallpaper = session.StartSaver({"--wallpaper"}, "wallpaper", {"WAYLAND_DEBUG=client"});
    std::string mismatch;
    ASSERT_TRUE(ShowsScene(session, "HEADLESS-1", 1280, 720, mismatch)) << mismatch;
    const std::string requests = ReadText(session.Log("wallpaper"));
    // On the background layer, over the whole output, no keyboard; never an xdg toplevel.
    EXPECT_TRUE(Has(requests, ".get_layer_surface(new id zwlr_layer_surface_v1@")) << requests;
    EXPECT_TRUE(Has(requests, ", 0, \"ostrelle\")"));
    EXPECT_TRUE(Has(requests, ".set_anchor(15)"));
    EXPECT_TRUE(Has(requests, ".set_exclusive_zone(-1)"));
    EXPECT_TRUE(Has(requests, ".set_keyboard_interactivity(0)"));
    EXPECT_FALSE(Has(requests, "xdg_toplevel"));
    EXPECT_TRUE(LeftBarBlack(session, "HEADLESS-1"));

    // No key ends it.
    ASSERT_TRUE(session.Run({"wtype", "-k", "a"}));
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(session.SaverStatus("wallpaper").has_value());

    // A saver starts over it (the wallpaper holds no claim); filling the output, it covers the
    // bar the wallpaper left black. Under it, the wallpaper commits no picture.
    auto saver = session.StartSaver({"--fit", "fill"}, "saver");
    ASSERT_TRUE(WaitUntil([&] { return session.SaverWindows() == 1; }, kDrawDeadline));
    EXPECT_TRUE(WaitUntil([&] { return !LeftBarBlack(session, "HEADLESS-1"); }, kDrawDeadline));
    std::this_thread::sleep_for(500ms);
    const size_t before = Count(ReadText(session.Log("wallpaper")), ".commit()");
    std::this_thread::sleep_for(2s);
    const size_t covered = Count(ReadText(session.Log("wallpaper")), ".commit()");
    EXPECT_LE(covered - before, 1u) << "commits under a full-screen window";

    // A key ends the saver, not the wallpaper, which draws again.
    ASSERT_TRUE(session.Run({"wtype", "-k", "a"}));
    std::optional<int> status;
    EXPECT_TRUE(WaitUntil([&] { return (status = session.SaverStatus("saver")).has_value(); },
                          kEndDeadline));
    EXPECT_EQ(status, 0) << ReadText(session.Log("saver"));
    EXPECT_TRUE(WaitUntil([&] { return LeftBarBlack(session, "HEADLESS-1"); }, kDrawDeadline));
    std::this_thread::sleep_for(1s);
    EXPECT_GT(Count(ReadText(session.Log("wallpaper")), ".commit()"), covered + 5);
    EXPECT_FALSE(session.SaverStatus("wallpaper").has_value());

    // At scale 2 the same real pixels still show the whole scene.
    ASSERT_TRUE(session.Run({"swaymsg", "output", "HEADLESS-1", "scale", "2"}));
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string log = ReadText(session.Log("wallpaper"));
            return Has(log, ".set_destination(640, 360)");
        },
        kDrawDeadline));
    EXPECT_TRUE(ShowsScene(session, "HEADLESS-1", 1280, 720, mismatch)) << mismatch;
    EXPECT_EQ(EndWith(session, SIGTERM, "wallpaper"), 0);
}

TEST(WaylandWallpaperTest, FollowsOutputsThatComeAndGoAndSigintEndsIt) {
    // Outputs that are windows of an outer sway, so that one can be unplugged.
    TSwaySession session("1600x600", TSwayOutputs::Windows, 2);
    SKIP_WITHOUT_SWAY(session);
    // The outer sway shares its output between the two once both are there.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const int second = session.Capture("WL-2").Width;
            return second > 0 && session.Capture("WL-1").Width == second;
        },
        5s));
    auto wallpaper = session.StartSaver({"--wallpaper"}, "wallpaper");
    std::string mismatch;
    for (const std::string output : {"WL-1", "WL-2"}) {
        const TImage image = session.Capture(output);
        EXPECT_TRUE(ShowsScene(session, output, image.Width, image.Height, mismatch))
            << output << ": " << mismatch;
    }
    // One unplugged: its surface goes, the wallpaper goes on, and the output left grows into
    // the room the other had.
    ASSERT_TRUE(session.Unplug("WL-2"));
    ASSERT_TRUE(WaitUntil([&] { return session.ActiveOutputs().size() == 1; }, 5s));
    EXPECT_TRUE(WaitUntil([&] { return session.Capture("WL-1").Width > 1000; }, 5s));
    TImage image = session.Capture("WL-1");
    EXPECT_TRUE(ShowsScene(session, "WL-1", image.Width, image.Height, mismatch)) << mismatch;
    EXPECT_FALSE(session.SaverStatus("wallpaper").has_value())
        << ReadText(session.Log("wallpaper"));

    // One plugged in while it runs is covered too.
    ASSERT_TRUE(session.Run({"swaymsg", "create_output"}));
    ASSERT_TRUE(WaitUntil([&] { return session.ActiveOutputs().size() == 2; }, 5s));
    std::string added;
    for (const std::string& output : session.ActiveOutputs())
        if (output != "WL-1") added = output;
    image = session.Capture(added);
    EXPECT_TRUE(ShowsScene(session, added, image.Width, image.Height, mismatch)) << mismatch;
    EXPECT_EQ(EndWith(session, SIGINT, "wallpaper"), 0) << ReadText(session.Log("wallpaper"));
    EXPECT_EQ(ReadText(session.Log("wallpaper")), "");
}

// A locker's background program: only the globals its nested compositor offers, the socket
// handed over. How it ends, and which outputs it covers.
TEST(WaylandWallpaperTest, WithALockersSocketAndNoSeatNorXdgShellItShowsTheSceneAndEnds) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Arguments;
        std::string OnlyOutput; // SWAYLOCK_PLUGIN_OUTPUT_NAME, or every output
        int Signal;             // to the locker: SIGTERM goes on, SIGUSR1 closes the socket
        const char* Layer;      // in get_layer_surface: 0 background, 3 overlay
        int OutputVersion = 0;  // wl_output announced at most at this version (0: as it is)
    };
    const std::vector<TCase> cases = {
        {"wallpaper, SIGTERM", {"--wallpaper"}, "", SIGTERM, ", 0, \"ostrelle\")"},
        {"wallpaper, the socket closes", {"--wallpaper"}, "", SIGUSR1, ", 0, \"ostrelle\")"},
        {"one output named", {"--wallpaper"}, "HEADLESS-2", SIGTERM, ", 0, \"ostrelle\")"},
        {"one output named by xdg-output, wl_output 3 telling no name",
         {"--wallpaper"},
         "HEADLESS-2",
         SIGTERM,
         ", 0, \"ostrelle\")",
         3},
        {"the saver, no xdg-shell", {}, "", SIGTERM, ", 3, \"ostrelle\")"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSwaySession session;
        SKIP_WITHOUT_SWAY(session);
        ASSERT_TRUE(session.Run({"swaymsg", "create_output"}));
        ASSERT_TRUE(WaitUntil([&] { return session.ActiveOutputs().size() == 2; }, 5s));
        const TImage second = session.Capture("HEADLESS-2");
        std::vector<std::string> extra = {"WAYLAND_DEBUG=client"};
        if (!c.OnlyOutput.empty()) extra.push_back("SWAYLOCK_PLUGIN_OUTPUT_NAME=" + c.OnlyOutput);
        std::vector<std::string> command = {Filter};
        if (c.OutputVersion)
            command.insert(command.end(), {"--wl-output-version", std::to_string(c.OutputVersion)});
        command.push_back(Program);
        command.insert(command.end(), c.Arguments.begin(), c.Arguments.end());
        const std::string log = session.Log("locker");
        TSaverProcess locker(session.As(command, extra), {"PATH=/usr/bin:/bin"}, log);
        ASSERT_TRUE(locker.Started());

        std::string mismatch;
        EXPECT_TRUE(ShowsScene(session, "HEADLESS-2", second.Width, second.Height, mismatch))
            << mismatch;
        if (c.OnlyOutput.empty()) {
            EXPECT_TRUE(ShowsScene(session, "HEADLESS-1", 1024, 768, mismatch)) << mismatch;
        } else {
            std::this_thread::sleep_for(1s);
            EXPECT_FALSE(WaitForScene([&] { return session.Capture("HEADLESS-1"); }, 1024, 768, 1s,
                                      mismatch));
        }
        const std::string text = ReadText(log);
        // The filter did hide them, and the saver asked for nothing it was not offered.
        EXPECT_TRUE(Has(text, "hidden wl_seat")) << text;
        EXPECT_TRUE(Has(text, "hidden xdg_wm_base"));
        EXPECT_TRUE(Has(text, "offered zwlr_layer_shell_v1"));
        EXPECT_FALSE(Has(text, "wl_seat@"));
        EXPECT_FALSE(Has(text, "xdg_wm_base@"));
        EXPECT_EQ(Count(text, c.Layer), c.OnlyOutput.empty() ? 2u : 1u) << text;

        const pid_t pid = FilterPid(log);
        ASSERT_GT(pid, 0) << text;
        kill(pid, c.Signal);
        const TSaverProcess::TEnd end = locker.WaitForEnd(kEndDeadline);
        EXPECT_TRUE(end.Ended);
        EXPECT_EQ(end.ExitCode, 0) << ReadText(log);
    }
}
