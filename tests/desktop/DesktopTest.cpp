// The saver on the Linux desktop: inside the window a screen-saver daemon hands it
// (XScreenSaver's XSCREENSAVER_WINDOW in hex, xsecurelock's in decimal, the settings
// preview's --window-id), on two monitors of different sizes, and as an installed tree.
// Every case starts its own X server and runs the built program as a child process.

#include "app/CommandLine.h"
#include "app/SaverOptions.h"
#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/SceneCheck.h"
#include "tests/desktop/VncLayout.h"
#include "tests/desktop/XServer.h"
#include "tests/desktop/XSession.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A resized window is drawn at its new size from the next frame on.
constexpr auto kResizeDeadline = 5s;
} // namespace

// --- The command line's window option -------------------------------------------------------

struct TWindowIdCase {
    std::vector<std::string> Arguments;
    std::optional<HWND> Expected;
};

void PrintTo(const TWindowIdCase& c, std::ostream* out) {
    *out << "{";
    for (const std::string& argument : c.Arguments) *out << " " << argument;
    *out << " }";
}

class WindowIdArgumentTest : public testing::TestWithParam<TWindowIdCase> {};

// Read by the saver's options, as XScreenSaver's settings preview passes it; a missing ID or
// a look-alike option names no window.
TEST_P(WindowIdArgumentTest, FindsTheWindowTheDaemonNames) {
    std::string error;
    const auto options = ParseSaverOptions(GetParam().Arguments, error);
    EXPECT_EQ(options ? options->WindowId : std::nullopt, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowIdArgumentTest,
    testing::Values(TWindowIdCase{{"--window-id", "0x1a00003"}, HWND(0x1a00003)},
                    TWindowIdCase{{"--root", "--window-id", "123"}, HWND(123)},
                    TWindowIdCase{{"-window-id", "42"}, HWND(42)},
                    TWindowIdCase{{"-root", "--window-id=0x2"}, HWND(0x2)},
                    TWindowIdCase{{"--window-id"}, std::nullopt}, // the ID is missing
                    TWindowIdCase{{"--root"}, std::nullopt}, TWindowIdCase{{"/s"}, std::nullopt},
                    TWindowIdCase{{"--window-idx", "5"}, std::nullopt},
                    TWindowIdCase{{}, std::nullopt}));

// --- Inside a daemon's window ---------------------------------------------------------------

enum class TNaming { HexVariable, DecimalVariable, LongOption, ShortOption };

struct TWindowCase {
    const char* Name;
    TNaming Naming;
};

void PrintTo(const TWindowCase& c, std::ostream* out) { *out << c.Name; }

class ForeignWindowTest : public testing::TestWithParam<TWindowCase> {};

TEST_P(ForeignWindowTest, DrawsIntoTheWindowFollowsItsSizeAndEndsInOrderOnSigterm) {
    TXServer server("Xvfb", {"-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    TTempDir home;

    // What the daemon does: its own window, painted green so that undrawn parts show.
    const unsigned long window = x.CreateWindow(640, 480, 0x00FF00);
    const std::vector<unsigned long> topLevel = x.TopLevelWindows();

    std::vector<std::string> arguments = {Program};
    std::vector<std::string> extra;
    switch (GetParam().Naming) {
    case TNaming::HexVariable: // XScreenSaver
        arguments.push_back("-root");
        extra.push_back("XSCREENSAVER_WINDOW=" + Hex(window));
        break;
    case TNaming::DecimalVariable: // xsecurelock runs the saver without arguments
        extra.push_back("XSCREENSAVER_WINDOW=" + std::to_string(window));
        break;
    case TNaming::LongOption: // XScreenSaver's settings preview
        arguments.insert(arguments.end(), {"--root", "--window-id", Hex(window)});
        break;
    case TNaming::ShortOption:
        arguments.insert(arguments.end(), {"-window-id", std::to_string(window)});
        break;
    }
    TSaverProcess saver(arguments, SaverEnvironment(server.Display(), home.Path(), extra),
                        home.Path() + "/saver.log");
    ASSERT_TRUE(saver.Started());

    std::string mismatch;
    const auto capture = [&] { return x.Capture(window); };
    ASSERT_TRUE(WaitForScene(capture, 640, 480, kDrawDeadline, mismatch)) << mismatch << "\n"
                                                                          << saver.Output();
    WritePpm(capture(), std::string("foreign-window-") + GetParam().Name + ".ppm");
    EXPECT_EQ(x.TopLevelWindows(), topLevel) << "the saver opened a window of its own";
    EXPECT_TRUE(x.KeyboardFree(window)) << "the saver took the keyboard from the daemon";

    // Smaller, same shape: the scene fills it.
    x.Resize(window, 400, 300);
    EXPECT_TRUE(WaitForScene(capture, 400, 300, kResizeDeadline, mismatch)) << mismatch;
    // Wider than the scene: it keeps its shape, centred between black bars.
    x.Resize(window, 960, 480);
    EXPECT_TRUE(WaitForScene(capture, 960, 480, kResizeDeadline, mismatch)) << mismatch;
    WritePpm(capture(), std::string("foreign-window-") + GetParam().Name + "-wide.ppm");

    const TSaverProcess::TEnd end = saver.Terminate(kEndDeadline);
    ASSERT_TRUE(end.Ended) << "still running after SIGTERM";
    EXPECT_FALSE(end.Signalled) << "killed by the signal instead of ending in order";
    EXPECT_EQ(end.ExitCode, 0) << saver.Output();
    EXPECT_LT(end.Took, kOrderlyEnd);
    RecordProperty("SigtermToExitMs", int(end.Took.count()));
    // The window stays the daemon's: nothing of ours is left, nothing of its is gone.
    EXPECT_EQ(x.TopLevelWindows(), topLevel);
}

INSTANTIATE_TEST_SUITE_P(Naming, ForeignWindowTest,
                         testing::Values(TWindowCase{"hex", TNaming::HexVariable},
                                         TWindowCase{"decimal", TNaming::DecimalVariable},
                                         TWindowCase{"long_option", TNaming::LongOption},
                                         TWindowCase{"short_option", TNaming::ShortOption}),
                         [](const testing::TestParamInfo<TWindowCase>& param) {
                             return std::string(param.param.Name);
                         });

// --- The display going away -----------------------------------------------------------------

struct TDisplayLossCase {
    const char* Name;
    bool InDaemonWindow;
};

class DisplayLossTest : public testing::TestWithParam<TDisplayLossCase> {};

// The X server ends under a running saver (a crash, the end of a session): the saver must
// end too, instead of spinning on the dead connection.
TEST_P(DisplayLossTest, TheSaverEndsWhenItsXServerEnds) {
    auto server = std::make_unique<TXServer>(
        "Xvfb", std::vector<std::string>{"-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server->IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TTempDir home;
    std::optional<TSaverProcess> saver;
    {
        // The test's own connection ends before the server does.
        TXSession x(server->Display());
        ASSERT_TRUE(x.Valid());
        unsigned long window = 0;
        std::vector<std::string> arguments = {Program, "/s"};
        std::vector<std::string> extra;
        if (GetParam().InDaemonWindow) {
            window = x.CreateWindow(400, 300, 0x00FF00);
            arguments = {Program, "-root"};
            extra.push_back("XSCREENSAVER_WINDOW=" + Hex(window));
        }
        saver.emplace(arguments, SaverEnvironment(server->Display(), home.Path(), extra),
                      home.Path() + "/saver.log");
        ASSERT_TRUE(saver->Started());
        std::string mismatch;
        const int width = GetParam().InDaemonWindow ? 400 : 800;
        const int height = GetParam().InDaemonWindow ? 300 : 600;
        ASSERT_TRUE(
            WaitForScene([&] { return x.Capture(window); }, width, height, kDrawDeadline, mismatch))
            << mismatch << "\n"
            << saver->Output();
    }
    server.reset();
    const TSaverProcess::TEnd end = saver->WaitForEnd(kEndDeadline);
    ASSERT_TRUE(end.Ended) << "still running after its X server ended\n" << saver->Output();
    EXPECT_FALSE(end.Signalled) << saver->Output();
    EXPECT_EQ(end.ExitCode, 0) << saver->Output();
    EXPECT_NE(saver->Output().find("lost the connection to the display"), std::string::npos)
        << saver->Output();
}

INSTANTIATE_TEST_SUITE_P(Modes, DisplayLossTest,
                         testing::Values(TDisplayLossCase{"standalone", false},
                                         TDisplayLossCase{"daemon_window", true}),
                         [](const testing::TestParamInfo<TDisplayLossCase>& param) {
                             return std::string(param.param.Name);
                         });

// --- A message box nobody can click ----------------------------------------------------------

// The message box runs in a forked copy of the saver: a child of the saver's process.

class MessageBoxTest : public testing::TestWithParam<TDisplayLossCase> {};

// A damaged settings file stops start-up with a message box. Inside a daemon's window (or
// on a locked screen) nobody can click it, so the daemon's SIGTERM must still end the saver
// in order, and take the box with it.
TEST_P(MessageBoxTest, SigtermEndsTheSaverWhileItsMessageBoxWaits) {
    TXServer server("Xvfb", {"-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    TTempDir home;
    fs::create_directories(home.Path() + "/.config/ostrelle");
    std::ofstream(home.Path() + "/.config/ostrelle/user.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Brenlow\\Ostrelle\\Setup]\n"
           "\"GammaCycle\"=dword:00000001\n"; // the other five values are missing

    std::vector<std::string> arguments = {Program, "/s"};
    std::vector<std::string> extra = {"XDG_CONFIG_HOME=" + home.Path() + "/.config"};
    if (GetParam().InDaemonWindow) {
        const unsigned long window = x.CreateWindow(400, 300, 0x00FF00);
        arguments = {Program, "-root"};
        extra.push_back("XSCREENSAVER_WINDOW=" + Hex(window));
    }
    TSaverProcess saver(arguments, SaverEnvironment(server.Display(), home.Path(), extra),
                        home.Path() + "/saver.log");
    ASSERT_TRUE(saver.Started());
    std::vector<pid_t> box;
    ASSERT_TRUE(WaitUntil([&] { return !(box = ChildrenOf(saver.Pid())).empty(); }, kDrawDeadline))
        << "no message box came up\n"
        << saver.Output();

    const TSaverProcess::TEnd end = saver.Terminate(kEndDeadline);
    ASSERT_TRUE(end.Ended) << "still running after SIGTERM with its box up";
    EXPECT_FALSE(end.Signalled);
    EXPECT_EQ(end.ExitCode, 0);
    EXPECT_LT(end.Took, kOrderlyEnd);
    // The box's process goes with the saver (the kernel ends it right after).
    for (const pid_t child : box)
        EXPECT_TRUE(WaitUntil([&] { return kill(child, 0) != 0; }, 2s))
            << "the box process " << child << " was left behind";
    EXPECT_NE(saver.Output().find("Failed to get data for 'NumSeaGull'"), std::string::npos)
        << saver.Output();
}

INSTANTIATE_TEST_SUITE_P(Modes, MessageBoxTest,
                         testing::Values(TDisplayLossCase{"standalone", false},
                                         TDisplayLossCase{"daemon_window", true}),
                         [](const testing::TestParamInfo<TDisplayLossCase>& param) {
                             return std::string(param.param.Name);
                         });

// --- Every monitor --------------------------------------------------------------------------

// Two monitors side by side: an ordinary one, and a HiDPI one at twice the scene's size.
TEST(TwoMonitorsTest, StandaloneSaverShowsTheSceneOnEachMonitorAndAKeyOnEitherEndsIt) {
    if (!ProgramOnPath("Xvnc"))
        GTEST_SKIP() << "Xvnc (tigervnc-standalone-server) makes the monitors";
    TTempDir home;
    const std::string socketPath = home.Path() + "/vnc";
    TXServer server("Xvnc", {"-geometry", "800x600", "-depth", "24", "-SecurityTypes", "None",
                             "-rfbport", "-1", "-rfbunixpath", socketPath, "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "Xvnc could not be started";
    TVncLayout layout;
    std::string error;
    ASSERT_TRUE(layout.Apply(socketPath, {{0, 0, 800, 600}, {800, 0, 1600, 1200}}, error)) << error;
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    ASSERT_TRUE(WaitUntil([&] { return x.RootWidth() == 2400; }, 10s))
        << "the layout was not taken";

    TSaverProcess saver({Program, "/s"}, SaverEnvironment(server.Display(), home.Path(), {}),
                        home.Path() + "/saver.log");
    ASSERT_TRUE(saver.Started());

    TImage screen;
    std::string mismatch;
    const bool shown = WaitUntil(
        [&] {
            screen = x.Capture(0);
            if (screen.Width != 2400) return false;
            mismatch = SceneMismatch(screen.Crop(0, 0, 800, 600), SceneFit(800, 600));
            if (mismatch.empty())
                mismatch = "second monitor: " +
                           SceneMismatch(screen.Crop(800, 0, 1600, 1200), SceneFit(1600, 1200));
            return mismatch == "second monitor: ";
        },
        kDrawDeadline);
    WritePpm(screen, "two-monitors.ppm");
    ASSERT_TRUE(shown) << mismatch << "\n" << saver.Output();

    // At a whole-number factor the HiDPI monitor shows every scene pixel as a sharp 2x2
    // block (nearest-pixel scaling): linear filtering would blend neighbours.
    const TImage sky = screen.Crop(800 + 200, 40, 1200, 200);
    int blended = 0;
    for (int y = 0; y + 1 < sky.Height; y += 2)
        for (int x2 = 0; x2 + 1 < sky.Width; x2 += 2) {
            const uint32_t p = sky.At(x2, y);
            if (sky.At(x2 + 1, y) != p || sky.At(x2, y + 1) != p || sky.At(x2 + 1, y + 1) != p)
                ++blended;
        }
    EXPECT_EQ(blended, 0) << "the 2x monitor was not scaled pixel for pixel";

    // One window per monitor, each at its monitor's place.
    const auto first = x.MappedWindowsAt(400, 300);
    const auto second = x.MappedWindowsAt(1600, 600);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first.front(), second.front());
    // Each asks a window manager for full screen on its monitor, as the server saw it
    // mapped (nothing here grants it: there is no manager).
    for (const unsigned long window : {first.front(), second.front()}) {
        const auto states = x.WindowStates(window);
        EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_FULLSCREEN"), states.end())
            << "window " << window << " does not ask for full screen";
    }

    if (!ProgramOnPath("xdotool")) GTEST_SKIP() << "xdotool presses the key";
    const std::string press = "DISPLAY=" + server.Display() + " xdotool windowfocus " +
                              std::to_string(second.front()) + " key space";
    ASSERT_EQ(std::system(press.c_str()), 0);
    const TSaverProcess::TEnd end = saver.WaitForEnd(kEndDeadline);
    ASSERT_TRUE(end.Ended) << "a key on the second monitor did not end the saver";
    EXPECT_EQ(end.ExitCode, 0);
}

// --- The installed tree ---------------------------------------------------------------------

namespace {

// The width and height of a PNG file from its header; 0x0 when it is none.
std::array<uint32_t, 2> PngSize(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<unsigned char, 24> head{};
    file.read(reinterpret_cast<char*>(head.data()), head.size());
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!file || !std::equal(signature, signature + 8, head.begin())) return {0, 0};
    const auto word = [&](size_t at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 |
               uint32_t(head[at + 2]) << 8 | head[at + 3];
    };
    return {word(16), word(20)};
}

struct TSaverDescription {
    std::string Error; // empty when the file is well formed
    std::string Root, Name, Label, Command, Description;
    // Each control's id and kind ("slider", "boolean", "select", "updater").
    std::vector<std::pair<std::string, std::string>> Controls;
    // Every command-line text a control can add: a slider's at its low, high and default
    // values, each option's and checkbox's as written.
    std::vector<std::string> Arguments;
};

TSaverDescription ReadSaverDescription(const fs::path& path) {
    TSaverDescription d;
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        d.Error = "cannot open";
        return d;
    }
    QXmlStreamReader xml(&file);
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            const std::string element = xml.name().toString().toStdString();
            if (depth == 1) {
                d.Root = element;
                d.Name = xml.attributes().value("name").toString().toStdString();
                d.Label = xml.attributes().value("_label").toString().toStdString();
            } else if (element == "command") {
                d.Command = xml.attributes().value("arg").toString().toStdString();
            } else if (element == "number" || element == "boolean" || element == "select" ||
                       element == "option" || element == "xscreensaver-updater") {
                const auto attribute = [&](const char* name) {
                    return xml.attributes().value(name).toString().toStdString();
                };
                if (element == "number") {
                    d.Controls.emplace_back(attribute("id"), attribute("type"));
                    const std::string arg = attribute("arg");
                    for (const char* value : {"low", "high", "default"}) {
                        std::string filled = arg;
                        if (const size_t at = filled.find('%'); at != std::string::npos)
                            filled.replace(at, 1, attribute(value));
                        d.Arguments.push_back(filled);
                    }
                } else if (element == "xscreensaver-updater") {
                    d.Controls.emplace_back("", "updater");
                } else {
                    if (element != "option") d.Controls.emplace_back(attribute("id"), element);
                    for (const char* name : {"arg-set", "arg-unset"})
                        if (!attribute(name).empty()) d.Arguments.push_back(attribute(name));
                }
            } else if (element == "_description") {
                d.Description = xml.readElementText().trimmed().toStdString();
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    if (xml.hasError()) d.Error = xml.errorString().toStdString();
    return d;
}

} // namespace

// The entry XScreenSaver's settings build Ostrelle's panel from: a control for each
// setting, and every text a control can put on the command line taken by the program.
TEST(XScreenSaverEntry, HasAControlPerSettingAndTheProgramTakesEveryArgument) {
    const TSaverDescription description =
        ReadSaverDescription(fs::path(OSTRELLE_DESKTOP_DIR) / "ostrelle.xml");
    ASSERT_EQ(description.Error, "");
    EXPECT_EQ(description.Command, "--root");
    const std::vector<std::pair<std::string, std::string>> controls = {
        {"gulls", "slider"},  {"pulse", "boolean"},     {"pulselow", "slider"},
        {"clock", "boolean"}, {"clockcolor", "select"}, {"sound", "boolean"},
        {"fit", "select"},    {"showfps", "boolean"},   {"", "updater"}};
    EXPECT_EQ(description.Controls, controls);
    // The description ends with the year, as every entry's does.
    const std::string& text = description.Description;
    const std::string lastLine = text.substr(text.rfind('\n') + 1);
    EXPECT_TRUE(lastLine.size() >= 5 && lastLine.ends_with(".") &&
                std::all_of(lastLine.end() - 5, lastLine.end() - 1, ::isdigit))
        << lastLine;

    ASSERT_GE(description.Arguments.size(), 18u);
    TTempDir scratch;
    for (const std::string& argument : description.Arguments) {
        SCOPED_TRACE(argument);
        // XScreenSaver splits the line at blanks; --help after it makes the program read
        // every option and end, with 0 only if each was good.
        const std::string out = scratch.Path() + "/out.txt";
        const std::string command =
            "\"" + Program + "\" --root " + argument + " --help > \"" + out + "\" 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(out);
        EXPECT_EQ(ReadText(out).rfind("Usage: ostrelle", 0), 0u) << ReadText(out);
    }
}

// --- Adding Ostrelle to a user's XScreenSaver list --------------------------------------------

namespace {

const std::string AddScript = std::string(OSTRELLE_DESKTOP_DIR) + "/ostrelle-add-to-xscreensaver";

// XScreenSaver's own defaults, as its app-defaults file holds them.
const std::string SystemDefaults = "*mode:\t\trandom\n"
                                   "*programs:\t\t\\\n"
                                   "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                                   "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\n"
                                   "\n*pointerHysteresis:\t10\n";

const std::string Entry = "\t\t\t\tostrelle --root\t\t\t\t    \\n\\\n";

struct TAddCase {
    const char* Name;
    std::optional<std::string> Before; // nullopt: no file
    std::string After;
};

void PrintTo(const TAddCase& c, std::ostream* out) { *out << c.Name; }

std::vector<TAddCase> AddCases() {
    const std::string list = "programs:\t\\\n  maze --root \\n\\\n  - qix --root \\n\n";
    const std::string listWithEntry =
        "programs:\t\\\n" + Entry + "  maze --root \\n\\\n  - qix --root \\n\n";
    return {
        {"NoFile", std::nullopt,
         "programs:\t\\\n" + Entry +
             "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
             "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\n"},
        {"ListOnItsOwnLines", "mode:\t\trandom\n" + list + "lock:\tFalse\n",
         "mode:\t\trandom\n" + listWithEntry + "lock:\tFalse\n"},
        {"NoNewlineAtTheEnd", "mode: one\n" + list + "lock:\tFalse",
         "mode: one\n" + listWithEntry + "lock:\tFalse"},
        {"FirstEntryOnTheNameLine", "programs:  maze --root \\n\\\n  qix --root \\n\nlock: True\n",
         "programs:\t\\\n" + Entry + "  maze --root \\n\\\n  qix --root \\n\nlock: True\n"},
        {"AlreadyThere", "programs:\t\\\n  maze --root \\n\\\n  ostrelle --root --gulls 3 \\n\n",
         "programs:\t\\\n  maze --root \\n\\\n  ostrelle --root --gulls 3 \\n\n"},
        {"AlreadyThereDisabledByPath",
         "programs:\t\\\n-  /usr/libexec/xscreensaver/ostrelle --root \\n\n",
         "programs:\t\\\n-  /usr/libexec/xscreensaver/ostrelle --root \\n\n"},
        // A name elsewhere in the file is not an entry of the list.
        {"NamedOnlyOutsideTheList", "# ostrelle \n" + list + "textProgram: ostrelle\n",
         "# ostrelle \n" + listWithEntry + "textProgram: ostrelle\n"},
        {"NoListYet", "mode:\t\trandom\nlock:\tFalse",
         "mode:\t\trandom\nlock:\tFalse\nprograms:\t\\\n" + Entry +
             "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
             "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\n"},
    };
}

class AddToXScreenSaver : public testing::TestWithParam<TAddCase> {};

} // namespace

TEST_P(AddToXScreenSaver, InsertsTheEntryOnceAndKeepsTheRest) {
    const TAddCase& c = GetParam();
    TTempDir home;
    const fs::path file = fs::path(home.Path()) / ".xscreensaver";
    const fs::path defaults = fs::path(home.Path()) / "XScreenSaver";
    std::ofstream(defaults, std::ios::binary) << SystemDefaults;
    if (c.Before) std::ofstream(file, std::ios::binary) << *c.Before;
    const std::string command = "HOME=\"" + home.Path() + "\" sh \"" + AddScript +
                                "\" --defaults \"" + defaults.string() + "\" > /dev/null";
    // Twice: the second run finds the entry and changes nothing.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(std::system(command.c_str()), 0) << "run " << run;
        EXPECT_EQ(ReadText(file), c.After) << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AddToXScreenSaver, testing::ValuesIn(AddCases()),
                         [](const testing::TestParamInfo<TAddCase>& row) {
                             return std::string(row.param.Name);
                         });

TEST(InstallTest, OneCommandInstallsTheProgramTheModuleAndTheDesktopFiles) {
    TTempDir prefix;
    const std::string command = std::string("\"") + OSTRELLE_CMAKE_COMMAND + "\" --install \"" +
                                OSTRELLE_BUILD_DIR + "\" --prefix \"" + prefix.Path() + "\" > \"" +
                                prefix.Path() + "/install.log\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadText(prefix.Path() + "/install.log");

    const fs::path root = prefix.Path();
    const fs::path program = root / OSTRELLE_INSTALL_BINDIR / "ostrelle";
    const fs::path module =
        root / OSTRELLE_INSTALL_LIBDIR / "ostrelle" / "modules" / "libostrelle-setup.so";
    const fs::path hack = root / OSTRELLE_INSTALL_LIBEXECDIR / "xscreensaver" / "ostrelle";
    const fs::path share = root / OSTRELLE_INSTALL_DATADIR;

    EXPECT_EQ(access(program.c_str(), X_OK), 0) << program;
    EXPECT_TRUE(fs::is_regular_file(module)) << module;
    // XScreenSaver finds the saver among its own: a relative link to the program.
    ASSERT_TRUE(fs::is_symlink(hack)) << hack;
    EXPECT_TRUE(fs::read_symlink(hack).is_relative());
    EXPECT_TRUE(fs::equivalent(hack, program));

    const TSaverDescription description =
        ReadSaverDescription(share / "xscreensaver/config/ostrelle.xml");
    EXPECT_EQ(description.Error, "");
    EXPECT_EQ(description.Root, "screensaver");
    EXPECT_EQ(description.Name, "ostrelle");
    EXPECT_EQ(description.Label, "Ostrelle");
    EXPECT_EQ(description.Command, "--root");
    EXPECT_FALSE(description.Description.empty());

    const std::string entry = ReadText(share / "applications/ostrelle.desktop");
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    for (const char* line : {"Type=Application\n", "Name=Ostrelle\n", "Exec=ostrelle /c\n",
                             "Icon=ostrelle\n", "Categories=Settings;DesktopSettings;\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    // MATE's screen saver runs it from the hack folder, where the package puts the link.
    const std::string mateEntry = ReadText(share / "applications/screensavers/ostrelle.desktop");
    EXPECT_EQ(mateEntry.rfind("[Desktop Entry]\n", 0), 0u);
    for (const char* line : {"Name=Ostrelle\n", "Exec=/usr/libexec/xscreensaver/ostrelle --root\n",
                             "TryExec=/usr/libexec/xscreensaver/ostrelle\n",
                             "Categories=Screensaver;\n", "OnlyShowIn=MATE;\n"})
        EXPECT_NE(mateEntry.find(line), std::string::npos) << line;

    EXPECT_EQ(PngSize(share / "icons/hicolor/256x256/apps/ostrelle.png"),
              (std::array<uint32_t, 2>{256, 256}));
    EXPECT_EQ(PngSize(share / "icons/hicolor/32x32/apps/ostrelle.png"),
              (std::array<uint32_t, 2>{32, 32}));
    EXPECT_TRUE(fs::is_regular_file(share / "man/man6/ostrelle.6.gz"));
    EXPECT_TRUE(fs::is_regular_file(share / "man/man1/ostrelle-add-to-xscreensaver.1.gz"));
    EXPECT_TRUE(fs::is_regular_file(share / "doc/ostrelle/copyright"));
    EXPECT_EQ(
        access((root / OSTRELLE_INSTALL_BINDIR / "ostrelle-add-to-xscreensaver").c_str(), X_OK), 0);

    // The installed program, started as XScreenSaver starts it (through the link), draws
    // into the daemon's window; and its setup mode loads the module from the install.
    TXServer server("Xvfb", {"-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    const unsigned long window = x.CreateWindow(640, 480, 0x00FF00);
    {
        TSaverProcess saver({hack.string(), "--root"},
                            SaverEnvironment(server.Display(), prefix.Path(),
                                             {"XSCREENSAVER_WINDOW=" + Hex(window)}),
                            prefix.Path() + "/saver.log");
        std::string mismatch;
        EXPECT_TRUE(
            WaitForScene([&] { return x.Capture(window); }, 640, 480, kDrawDeadline, mismatch))
            << mismatch << "\n"
            << saver.Output();
        const TSaverProcess::TEnd end = saver.Terminate(kEndDeadline);
        EXPECT_TRUE(end.Ended);
        EXPECT_EQ(end.ExitCode, 0);
    }
    {
        // The Setup dialog runs until closed; it is enough to see the module mapped.
        TSaverProcess setup({program.string(), "/c"},
                            SaverEnvironment(server.Display(), prefix.Path(), {}),
                            prefix.Path() + "/setup.log");
        ASSERT_TRUE(setup.Started());
        const fs::path maps = "/proc/" + std::to_string(setup.Pid()) + "/maps";
        const std::string installedModule = fs::canonical(module).string();
        EXPECT_TRUE(
            WaitUntil([&] { return ReadText(maps).find(installedModule) != std::string::npos; },
                      kDrawDeadline))
            << "the Setup module was not loaded from " << installedModule << "\n"
            << setup.Output();
    }
}
