// The real program run as a process: every mode ends with 0, the preview draws its picture
// into a foreign window once, and a preview into a window that does not exist ends at once.

#include "resources/Resources.h"
#include "tests/app/ChildProcess.h"
#include "tests/app/XTestWindow.h"
#include "tests/win32/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Only a guard against a hang; a healthy run takes a fraction of it.
constexpr auto Deadline = 20s;

TChildResult RunOstrelle(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
    std::vector<std::string> command = {OSTRELLE_EXECUTABLE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunChild(command, environment, Deadline);
}

// Without a display no message box can wait for a click, so error paths run to their end.
std::vector<std::string> NoDisplay() { return EnvironmentWith({"DISPLAY", "WAYLAND_DISPLAY"}, {}); }

void ExpectEndedWithZero(const TChildResult& run) {
    ASSERT_TRUE(run.Finished) << "still running after the deadline; output:\n" << run.Output;
    EXPECT_FALSE(run.Signalled) << run.Output;
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
}

TEST(ProgramErrorPaths, ShowTheirMessageAndEndWithZero) {
    // Without a display a message box becomes one line "caption: text" on standard error.
    struct TCase {
        std::vector<std::string> Arguments;
        const char* Message;
    };
    const std::vector<TCase> cases = {
        {{"/p", "abc"}, "'abc' is not a valid integer value"},
        {{"/p"}, "'' is not a valid integer value"},
        {{"/p", "1234"}, "ostrelle: no X display to draw the preview in"},
        {{"/a", "1234"}, "Screen saver: MPR.DLL not found: cannot change password."},
        {{"/a", "abc"}, "'abc' is not a valid integer value"},
        {{"/a"}, "'' is not a valid integer value"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Arguments[0] + (c.Arguments.size() > 1 ? " " + c.Arguments[1] : ""));
        const TChildResult run = RunOstrelle(c.Arguments, NoDisplay());
        ExpectEndedWithZero(run);
        EXPECT_NE(run.Output.find(c.Message), std::string::npos) << run.Output;
    }
}

// A box helper SDL falls back to (zenity, installed on most desktops) fails without a display
// with the status of a box the user closed: the message still ends as its one line, and
// nothing of the helper's is shown in its place.
TEST(ProgramErrorPaths, WithABoxHelperInstalledTheMessageIsStillItsOneLine) {
    const std::string bin = testing::TempDir() + "ostrelle-box-helper";
    std::filesystem::remove_all(bin);
    std::filesystem::create_directories(bin);
    const std::string helper = bin + "/zenity";
    {
        std::ofstream script(helper);
        script << "#!/bin/sh\necho 'Gtk-WARNING **: cannot open display:' >&2\nexit 1\n";
    }
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::vector<std::string> environment =
        EnvironmentWith({"DISPLAY", "WAYLAND_DISPLAY", "PATH"},
                        {"PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin")});
    const TChildResult run = RunOstrelle({"/a", "1234"}, environment);
    ExpectEndedWithZero(run);
    EXPECT_EQ(run.Output, "Screen saver: MPR.DLL not found: cannot change password.\n");
    std::filesystem::remove_all(bin);
}

// A bad saver option ends the run at once with 1 and one line naming the option: no
// settings are read or written, no display is asked for. --help prints the usage with 0.
TEST(ProgramOptions, ABadOneEndsWithOneAndALineBeforeAnythingStarts) {
    const std::string home = testing::TempDir() + "ostrelle-options-home";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const std::vector<std::string> environment = EnvironmentWith(
        {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME"}, {"XDG_CONFIG_HOME=" + home});
    struct TCase {
        std::vector<std::string> Arguments;
        const char* Line;
    };
    const std::vector<TCase> cases = {
        {{"--gulls", "0"}, "ostrelle: --gulls takes a whole number from 1 to 10, not '0'\n"},
        {{"/s", "--gulls", "11"},
         "ostrelle: --gulls takes a whole number from 1 to 10, not '11'\n"},
        {{"--root", "--pulse-low", "300"},
         "ostrelle: --pulse-low takes a whole number from 0 to 256, not '300'\n"},
        {{"--sound", "--fit"}, "ostrelle: --fit needs a value: letterbox or fill\n"},
        {{"--clock", "--bogus", "--gulls", "3"},
         "ostrelle: unknown option '--bogus' (ostrelle --help lists them)\n"},
        {{"--window-id", "foo"},
         "ostrelle: --window-id takes an X window id (decimal, or hex after 0x; never 0), not "
         "'foo'\n"},
        {{"--root", "--window-id", "0"},
         "ostrelle: --window-id takes an X window id (decimal, or hex after 0x; never 0), not "
         "'0'\n"},
        {{"-window-id", "-5"},
         "ostrelle: --window-id takes an X window id (decimal, or hex after 0x; never 0), not "
         "'-5'\n"},
        {{"--window-id", "--sound"},
         "ostrelle: --window-id needs a value: an X window id (decimal, or hex after 0x; never "
         "0)\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        const TChildResult run = RunOstrelle(c.Arguments, environment);
        ASSERT_TRUE(run.Finished) << run.Output;
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Output, c.Line);
        EXPECT_TRUE(std::filesystem::is_empty(home)) << "the settings were touched";
    }

    const TChildResult help = RunOstrelle({"--help"}, environment);
    ExpectEndedWithZero(help);
    EXPECT_EQ(help.Output.rfind("Usage: ostrelle", 0), 0u) << help.Output;
    EXPECT_TRUE(std::filesystem::is_empty(home));

    // Good options reach the saver, which then looks for a display as always.
    const TChildResult good = RunOstrelle({"--gulls", "3", "--fit", "fill", "-fps"}, environment);
    ExpectEndedWithZero(good);
    EXPECT_NE(good.Output.find("no display to show the saver on"), std::string::npos)
        << good.Output;
    std::filesystem::remove_all(home);
}

// The preview picture as 0xRRGGBB values, top row first.
struct TPreviewPixels {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
};

uint32_t Le32(std::span<const uint8_t> bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

TPreviewPixels ExpectedPreview() {
    TPreviewPixels picture;
    const auto dib = FindResourceData("PREV_BITMAP", "BITMAP");
    if (!dib || dib->size() != 19160) return picture;
    picture.Width = int(Le32(*dib, 4));
    picture.Height = int(Le32(*dib, 8));
    const size_t palette = 40;
    const size_t pixels = palette + 256 * 4;
    const size_t stride = (size_t(picture.Width) + 3) / 4 * 4;
    for (int y = 0; y < picture.Height; ++y) {
        const size_t row = pixels + size_t(picture.Height - 1 - y) * stride; // bottom-up
        for (int x = 0; x < picture.Width; ++x) {
            const size_t entry = palette + 4 * size_t((*dib)[row + size_t(x)]);
            picture.Pixels.push_back(uint32_t((*dib)[entry + 2]) << 16 |
                                     uint32_t((*dib)[entry + 1]) << 8 | (*dib)[entry]);
        }
    }
    return picture;
}

// A private X server and a plain top-level window on it, as a settings dialog would give.
class PreviewWindow : public testing::Test {
protected:
    static constexpr int WindowWidth = 200;
    static constexpr int WindowHeight = 150;
    static constexpr uint32_t Background = 0x123456;

    void SetUp() override {
        FServer = std::make_unique<TXvfbServer>();
        if (!FServer->Start()) GTEST_SKIP() << "no Xvfb to run the preview on";
        FWindow = std::make_unique<TXTestWindow>(FServer->DisplayName(), WindowWidth, WindowHeight,
                                                 Background);
        if (!FWindow->Valid()) GTEST_SKIP() << "cannot connect to " << FServer->DisplayName();
    }

    std::vector<std::string> Environment() const {
        return EnvironmentWith({"WAYLAND_DISPLAY"}, {"DISPLAY=" + FServer->DisplayName()});
    }

    void ExpectPreviewDrawnOnce() {
        const TPreviewPixels expected = ExpectedPreview();
        ASSERT_EQ(expected.Width, 154);
        ASSERT_EQ(expected.Height, 116);
        const std::vector<uint32_t> shown = FWindow->Pixels();
        ASSERT_EQ(shown.size(), size_t(WindowWidth * WindowHeight));
        const auto at = [&](int x, int y) { return shown[size_t(y * WindowWidth + x)]; };
        int wrong = 0;
        for (int y = 0; y < expected.Height; ++y) {
            for (int x = 0; x < expected.Width; ++x) {
                const uint32_t want = expected.Pixels[size_t(y * expected.Width + x)];
                if (at(x, y) != want && ++wrong <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << at(x, y)
                                  << ", the picture has " << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        // Drawn at its own size: the window outside the picture keeps its background.
        EXPECT_EQ(at(154, 0), Background);
        EXPECT_EQ(at(0, 116), Background);
        EXPECT_EQ(at(WindowWidth - 1, WindowHeight - 1), Background);
    }

    std::unique_ptr<TXvfbServer> FServer;
    std::unique_ptr<TXTestWindow> FWindow;
};

TEST_F(PreviewWindow, DrawsThePictureAtTheTopLeftAndEnds) {
    FWindow->Map();
    const TChildResult run = RunOstrelle({"/p", std::to_string(FWindow->Id())}, Environment());
    ExpectEndedWithZero(run);
    ExpectPreviewDrawnOnce();
}

TEST_F(PreviewWindow, WaitsForAWindowThatIsShownLater) {
    // Started before the window is mapped: the preview must wait, then draw.
    std::vector<std::string> command = {OSTRELLE_EXECUTABLE, "/p", std::to_string(FWindow->Id())};
    TChildResult run;
    std::thread child([&] { run = RunChild(command, Environment(), Deadline); });
    FWindow->Map();
    child.join();
    ExpectEndedWithZero(run);
    ExpectPreviewDrawnOnce();
}

TEST_F(PreviewWindow, EndsAtOnceWhenTheNumberNamesNoWindow) {
    const unsigned long gone = FWindow->Id();
    FWindow->Destroy();
    ExpectEndedWithZero(RunOstrelle({"/p", std::to_string(gone)}, Environment()));
    ExpectEndedWithZero(RunOstrelle({"/p", "0"}, Environment()));
}

} // namespace
