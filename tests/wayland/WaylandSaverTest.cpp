// The saver in a Wayland session with no X server at all: a headless sway with Xwayland off,
// the saver started with DISPLAY unset, its pictures read back with grim and keys sent with
// wtype, as the session's own user.

#include "tests/wayland/SwaySession.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>

using namespace std::chrono_literals;

namespace {

#define SKIP_WITHOUT_SWAY(session)                                                                 \
    if (!(session).Problem().empty()) GTEST_SKIP() << (session).Problem()

} // namespace

TEST(WaylandSaverTest, CoversEveryOutputAndOneAddedWhileItRuns) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    ASSERT_TRUE(session.Run({"swaymsg", "create_output"}));
    ASSERT_TRUE(WaitUntil([&] { return session.ActiveOutputs().size() == 2; }, 5s));
    // HEADLESS-2 takes sway's default mode.
    const TImage second = session.Capture("HEADLESS-2");
    ASSERT_GT(second.Width, 0);

    auto saver = session.StartSaver({});
    ASSERT_TRUE(saver->Started());
    std::string mismatch;
    EXPECT_TRUE(ShowsScene(session, "HEADLESS-1", 1024, 768, mismatch)) << mismatch;
    EXPECT_TRUE(ShowsScene(session, "HEADLESS-2", second.Width, second.Height, mismatch))
        << mismatch;

    // A third output comes: within a second it shows the scene too, and the others keep it.
    ASSERT_TRUE(session.Run({"swaymsg", "create_output"}));
    ASSERT_TRUE(WaitUntil([&] { return session.SaverWindows() == 3; }, 1500ms))
        << session.SaverWindows() << " saver windows";
    EXPECT_TRUE(ShowsScene(session, "HEADLESS-3", second.Width, second.Height, mismatch))
        << mismatch;
    EXPECT_TRUE(ShowsScene(session, "HEADLESS-1", 1024, 768, mismatch)) << mismatch;

    EXPECT_EQ(EndWith(session, SIGTERM, "saver"), 0) << ReadText(session.Log("saver"));
}

TEST(WaylandSaverTest, AnUnpluggedOutputsWindowGoesAndTheSceneGoesOn) {
    // Outputs that are windows of an outer sway, so that one can be taken away while the saver
    // runs; the one left then grows into the room the other had.
    TSwaySession session("1600x600", TSwayOutputs::Windows, 2);
    SKIP_WITHOUT_SWAY(session);
    ASSERT_TRUE(session.PlugKeyboard());
    auto saver = session.StartSaver({});
    ASSERT_TRUE(saver->Started());
    ASSERT_TRUE(WaitUntil([&] { return session.SaverWindows() == 2; }, kDrawDeadline));
    std::string mismatch;
    for (const std::string output : {"WL-1", "WL-2"}) {
        const TImage before = session.Capture(output);
        EXPECT_TRUE(ShowsScene(session, output, before.Width, before.Height, mismatch))
            << output << ": " << mismatch;
    }

    ASSERT_TRUE(session.Unplug("WL-2"));
    ASSERT_TRUE(WaitUntil([&] { return session.ActiveOutputs().size() == 1; }, 5s));
    EXPECT_TRUE(WaitUntil([&] { return session.SaverWindows() == 1; }, 1500ms))
        << session.SaverWindows() << " saver windows";
    // WL-1 now holds the outer output's whole width: the scene follows the new size too.
    EXPECT_TRUE(WaitUntil([&] { return session.Capture("WL-1").Width > 1000; }, 5s));
    const TImage grown = session.Capture("WL-1");
    EXPECT_TRUE(ShowsScene(session, "WL-1", grown.Width, grown.Height, mismatch)) << mismatch;

    // Every output gone: nothing to draw on, but the saver waits; the next one is covered.
    ASSERT_TRUE(session.Unplug("WL-1"));
    ASSERT_TRUE(WaitUntil([&] { return session.ActiveOutputs().empty(); }, 5s));
    EXPECT_TRUE(WaitUntil([&] { return session.SaverWindows() == 0; }, 1500ms));
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(session.SaverStatus("saver").has_value()) << ReadText(session.Log("saver"));
    ASSERT_TRUE(session.Run({"swaymsg", "create_output"}));
    ASSERT_TRUE(WaitUntil([&] { return session.ActiveOutputs().size() == 1; }, 5s));
    EXPECT_TRUE(WaitUntil([&] { return session.SaverWindows() == 1; }, 1500ms));
    const std::string back = session.ActiveOutputs().front();
    const TImage fresh = session.Capture(back);
    EXPECT_TRUE(ShowsScene(session, back, fresh.Width, fresh.Height, mismatch)) << mismatch;

    ASSERT_TRUE(session.Run({"wtype", "-k", "q"}));
    std::optional<int> status;
    EXPECT_TRUE(WaitUntil([&] { return (status = session.SaverStatus("saver")).has_value(); },
                          kEndDeadline));
    EXPECT_EQ(status, 0) << ReadText(session.Log("saver"));
    EXPECT_EQ(ReadText(session.Log("saver")), "");
}

TEST(WaylandSaverTest, AtScaleTwoAndOneAndAHalfTheSkyIsDrawnForTheRealPixels) {
    // The same pixels at scale 1 and at a larger scale: a picture made for the real pixels is
    // the same both times; one made at the logical size and enlarged by the compositor
    // differs by about 2.6/1000 in the sky. (At a whole multiple of the scene's size both
    // would scale by repeating pixels and look alike.)
    struct TCase {
        int Width;
        int Height;
        const char* Scale;
    };
    for (const TCase& c : {TCase{1024, 768, "2"}, TCase{1536, 1152, "1.5"}}) {
        SCOPED_TRACE(std::string("scale ") + c.Scale);
        std::map<std::string, TImage> skies;
        for (const std::string& scale : {std::string("1"), std::string(c.Scale)}) {
            TSwaySession session(std::to_string(c.Width) + "x" + std::to_string(c.Height));
            SKIP_WITHOUT_SWAY(session);
            ASSERT_TRUE(session.Run({"swaymsg", "output", "HEADLESS-1", "scale", scale}));
            auto saver = session.StartSaver({});
            std::string mismatch;
            ASSERT_TRUE(ShowsScene(session, "HEADLESS-1", c.Width, c.Height, mismatch))
                << "scale " << scale << ": " << mismatch;
            std::this_thread::sleep_for(300ms);
            // The top of the sky, above where gulls fly.
            skies[scale] = session.Capture("HEADLESS-1").Crop(0, 0, c.Width, c.Height / 4);
            EXPECT_EQ(EndWith(session, SIGTERM, "saver"), 0);
        }
        ASSERT_EQ(skies["1"].Pixels.size(), skies[c.Scale].Pixels.size());
        const double difference = MeanDifference(skies["1"], skies[c.Scale]);
        std::printf("mean difference of the sky, scale %s against 1: %.5f\n", c.Scale, difference);
        EXPECT_LT(difference, 0.0005);
    }
}

TEST(WaylandSaverTest, AScaleChangedWhileItRunsIsFollowedAtTheRealPixels) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    auto saver = session.StartSaver({});
    std::string mismatch;
    ASSERT_TRUE(ShowsScene(session, "HEADLESS-1", 1024, 768, mismatch)) << mismatch;
    std::this_thread::sleep_for(300ms);
    const TImage before = session.Capture("HEADLESS-1").Crop(0, 0, 1024, 768 / 4);
    ASSERT_TRUE(session.Run({"swaymsg", "output", "HEADLESS-1", "scale", "2"}));
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(ShowsScene(session, "HEADLESS-1", 1024, 768, mismatch)) << mismatch;
    const TImage after = session.Capture("HEADLESS-1").Crop(0, 0, 1024, 768 / 4);
    ASSERT_EQ(before.Pixels.size(), after.Pixels.size());
    EXPECT_LT(MeanDifference(before, after), 0.0005);
    EXPECT_EQ(EndWith(session, SIGTERM, "saver"), 0);
}

TEST(WaylandSaverTest, TheRunningSaverMapsNoGlNoEglAndNoMesa) {
    // The picture is drawn on the CPU into shared memory: a GL stack would only cost memory
    // (Mesa's software rasterizer and LLVM alone are some 60 MB) on a machine without a GPU.
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    auto saver = session.StartSaver({});
    std::string mismatch;
    ASSERT_TRUE(ShowsScene(session, "HEADLESS-1", 1024, 768, mismatch)) << mismatch;
    const pid_t pid = session.SaverPid("saver");
    ASSERT_GT(pid, 0);
    const std::string maps = ReadText("/proc/" + std::to_string(pid) + "/maps");
    ASSERT_NE(maps.find("ostrelle"), std::string::npos) << "not the saver's maps";
    // (Debian's SDL links libgbm and libwayland-egl itself; both are small and load no
    // driver unless asked to.)
    for (const char* library :
         {"libEGL", "libGL", "libGLX", "_dri.so", "libLLVM", "libgallium", "libvulkan"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped:\n" << maps;
    EXPECT_EQ(EndWith(session, SIGTERM, "saver"), 0);
}

TEST(WaylandSaverTest, AnyKeyAndEitherSignalEndItWithZero) {
    struct TCase {
        const char* Name;
        int Signal;         // 0: a key
        bool KeyboardLater; // the key's keyboard is plugged in while the saver runs
    };
    for (const TCase& end :
         {TCase{"key", 0, false}, TCase{"key of a keyboard plugged in later", 0, true},
          TCase{"SIGTERM", SIGTERM, false}, TCase{"SIGINT", SIGINT, false}}) {
        SCOPED_TRACE(end.Name);
        TSwaySession session;
        SKIP_WITHOUT_SWAY(session);
        if (!end.Signal && !end.KeyboardLater) {
            ASSERT_TRUE(session.PlugKeyboard());
        }
        auto saver = session.StartSaver({});
        std::string mismatch;
        ASSERT_TRUE(ShowsScene(session, "HEADLESS-1", 1024, 768, mismatch)) << mismatch;
        std::optional<int> status;
        if (end.Signal) {
            status = EndWith(session, end.Signal, "saver");
        } else {
            // A keyboard new to the seat reaches the saver once it has taken it on, which
            // takes a while on a busy machine: this one presses its key every 300 ms.
            std::vector<std::string> keys = {"wtype", "-k", "a"};
            for (int press = 0; end.KeyboardLater && press < 12; ++press)
                keys.insert(keys.end(), {"-s", "300", "-k", "a"});
            session.Run(keys);
            WaitUntil([&] { return (status = session.SaverStatus("saver")).has_value(); },
                      kEndDeadline);
        }
        EXPECT_EQ(status, 0) << ReadText(session.Log("saver"));
    }
}

TEST(WaylandSaverTest, SdlsDriverVariableChoosesTheServerAndDisplayDoesNotMatter) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Environment;
        bool Native; // else it finds no X server and says so
    };
    const std::vector<TCase> cases = {
        {"DISPLAY names no server", {"DISPLAY=:97"}, true},
        {"wayland forced", {"SDL_VIDEODRIVER=wayland"}, true},
        {"x11 forced, no X server", {"SDL_VIDEODRIVER=x11"}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSwaySession session;
        SKIP_WITHOUT_SWAY(session);
        auto saver = session.StartSaver({}, "saver", c.Environment);
        std::string mismatch;
        if (c.Native) {
            EXPECT_TRUE(ShowsScene(session, "HEADLESS-1", 1024, 768, mismatch)) << mismatch;
            EXPECT_EQ(EndWith(session, SIGTERM, "saver"), 0);
        } else {
            std::optional<int> status;
            EXPECT_TRUE(WaitUntil(
                [&] { return (status = session.SaverStatus("saver")).has_value(); }, 10s));
            EXPECT_EQ(status, 0);
            EXPECT_NE(ReadText(session.Log("saver")).find("no display to show the saver on"),
                      std::string::npos)
                << ReadText(session.Log("saver"));
            EXPECT_EQ(session.SaverWindows(), 0);
        }
    }
}

TEST(WaylandSaverTest, EndsWithZeroWhenTheCompositorGoes) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    auto saver = session.StartSaver({});
    std::string mismatch;
    ASSERT_TRUE(ShowsScene(session, "HEADLESS-1", 1024, 768, mismatch)) << mismatch;
    session.EndCompositor();
    std::optional<int> status;
    EXPECT_TRUE(WaitUntil([&] { return (status = session.SaverStatus("saver")).has_value(); }, 3s));
    EXPECT_EQ(status, 0) << ReadText(session.Log("saver"));
}

TEST(WaylandSaverTest, ASecondSaverEndsAtOnceAndLeavesTheFirstAlone) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    auto first = session.StartSaver({}, "first");
    std::string mismatch;
    ASSERT_TRUE(ShowsScene(session, "HEADLESS-1", 1024, 768, mismatch)) << mismatch;
    auto second = session.StartSaver({"/s"}, "second");
    std::optional<int> status;
    EXPECT_TRUE(
        WaitUntil([&] { return (status = session.SaverStatus("second")).has_value(); }, 2s));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(session.SaverWindows(), 1);
    EXPECT_FALSE(session.SaverStatus("first").has_value());
    EXPECT_EQ(EndWith(session, SIGTERM, "first"), 0);
}

TEST(WaylandSaverTest, SwayidleStartsItAndTheSceneShows) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    if (ProgramPath("swayidle").empty()) GTEST_SKIP() << "swayidle is not installed";
    TSaverProcess idle(
        session.As({"swayidle", "-w", "timeout", "1", "/bin/sh " + session.SaverCommand("idle"),
                    "resume", Program + " --stop"}),
        {"PATH=/usr/bin:/bin"}, session.Log("swayidle"));
    ASSERT_TRUE(idle.Started());
    EXPECT_TRUE(WaitUntil([&] { return session.SaverPid("idle") > 0; }, 10s))
        << ReadText(session.Log("swayidle"));
    std::string mismatch;
    EXPECT_TRUE(ShowsScene(session, "HEADLESS-1", 1024, 768, mismatch)) << mismatch;
    idle.Terminate(3s);
    EXPECT_EQ(EndWith(session, SIGTERM, "idle"), 0);
}

// The modes that name an X11 window, in a session with no X display.
// Without an X display the preview has nothing to draw in, and the change-password message
// has no box where no box helper is installed: one line each. zenity, where it is, shows the
// message in a box on the compositor, and the program ends once the user closed it.
TEST(WaylandSaverTest, PreviewAndChangePasswordWithoutAnXDisplaySayWhyAndEndWithZero) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    const std::vector<std::vector<std::string>> commands = {
        {Program, "/p", "12345"}, {"/usr/bin/env", "PATH=/nonexistent", Program, "/a", "12345"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[1]);
        std::string output;
        EXPECT_TRUE(session.Run(command, &output)) << output;
        EXPECT_EQ(CountLines(output), 1) << output;
        EXPECT_EQ(session.SaverWindows(), 0);
    }
    if (ProgramPath("zenity").empty()) GTEST_SKIP() << "zenity is not installed";
    auto password = session.StartSaver({"/a", "12345"}, "password");
    const auto boxShown = [&] {
        return session.Message({"-t", "get_tree"}).find("\"name\": \"Screen saver\"") !=
               std::string::npos;
    };
    ASSERT_TRUE(WaitUntil(boxShown, 20s)) << ReadText(session.Log("password"));
    EXPECT_EQ(session.SaverStatus("password"), std::nullopt) << "the box waits for the user";
    session.Message({"[title=\"Screen saver\"]", "kill"});
    std::optional<int> status;
    EXPECT_TRUE(WaitUntil([&] { return (status = session.SaverStatus("password")).has_value(); },
                          kEndDeadline));
    EXPECT_EQ(status, 0) << ReadText(session.Log("password"));
    EXPECT_EQ(ReadText(session.Log("password")).find("MPR.DLL"), std::string::npos)
        << "the message was shown in the box, not written out";
}

TEST(WaylandSaverTest, TheSetupDialogOpensNativelyAndSaves) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    // A keyboard on the seat before the dialog opens: one that came later would reach Qt
    // only after it took it on, and the first keys would go nowhere.
    ASSERT_TRUE(session.PlugKeyboard()) << ReadText(session.Log("keyboard"));
    auto setup = session.StartSaver({"/c"}, "setup");
    // Qt names its window after the program; the keys go where the focus is.
    ASSERT_TRUE(WaitUntil([&] { return session.Focused("[app_id=\"^ostrelle$\"]"); }, 20s))
        << ReadText(session.Log("setup")) << session.Message({"-t", "get_tree"});
    // The gull count has the focus: 4 gulls, then two steps on to Save, and Save.
    session.Run(
        {"wtype", "-M", "ctrl", "a", "-m", "ctrl", "4", "-k", "Tab", "-k", "Tab", "-k", "space"});
    std::optional<int> status;
    EXPECT_TRUE(WaitUntil([&] { return (status = session.SaverStatus("setup")).has_value(); },
                          kEndDeadline));
    EXPECT_EQ(status, 0) << ReadText(session.Log("setup"));
    EXPECT_NE(ReadText(session.Home() + "/.config/ostrelle/user.reg")
                  .find("\"NumSeaGull\"=dword:00000004"),
              std::string::npos);
}
