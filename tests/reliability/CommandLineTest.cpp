// The real program against bad command lines, run as a child process with a deadline and a
// config folder of its own: empty, huge, non-ASCII and invalid arguments, window numbers
// that are not numbers, overflow or name no window, a window of another X display, setup
// without a display, and pages of extra arguments. Every run must end by itself with the
// exit code 0 (never by a signal, never hung), with a clear message on standard error where
// there is no display to show one, or with its message box on the display there is.

#include "tests/reliability/ChildRun.h"
#include "tests/reliability/VanishingDisplay.h"
#include "tests/reliability/XClient.h"
#include "tests/win32/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr auto Deadline = 150s;
#else
constexpr auto Deadline = 30s;
#endif

// A config folder of the test's own, so no run reads or writes the user's settings.
class TConfigHome {
public:
    TConfigHome() {
        std::string pattern = (fs::temp_directory_path() / "ostrelle-cmdline-XXXXXX").string();
        if (::mkdtemp(pattern.data())) FPath = pattern;
    }
    ~TConfigHome() {
        std::error_code ignored;
        if (!FPath.empty()) fs::remove_all(FPath, ignored);
    }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

std::vector<std::string> Command(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {OSTRELLE_EXECUTABLE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

std::vector<std::string> Environment(const TConfigHome& home, const std::string& display) {
    // Under the sanitizers the child reports leaks at its end; D-Bus's own is not ours.
    std::vector<std::string> add = {"XDG_CONFIG_HOME=" + home.Path(), "SDL_AUDIODRIVER=dummy",
                                    std::string("LSAN_OPTIONS=suppressions=") +
                                        RELIABILITY_LSAN_SUPPRESSIONS};
    if (!display.empty()) add.push_back("DISPLAY=" + display);
    return EnvironmentWithout(
        {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XSCREENSAVER_WINDOW"}, add);
}

// The run ended by itself, with 0.
void ExpectEndedWithZero(const TChildRun& run) {
    ASSERT_TRUE(run.Started);
    EXPECT_FALSE(run.Hung) << run.Describe();
    EXPECT_TRUE(run.Exited) << run.Describe();
    EXPECT_EQ(run.ExitCode, 0) << run.Describe();
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

std::vector<std::string> Extras(std::vector<std::string> first, size_t count) {
    for (size_t i = 0; i < count; ++i) first.push_back("extra" + std::to_string(i));
    return first;
}

// ---- without a display ----

struct TCommandCase {
    std::string Name;
    std::vector<std::string> Arguments;
    std::string Stderr; // a text standard error must hold; "" where the mode ends silently
};

void PrintTo(const TCommandCase& c, std::ostream* out) { *out << c.Name; }

const char* const NoDisplayToShow = "ostrelle: no display to show the saver on";
const char* const NoMpr = "Screen saver: MPR.DLL not found: cannot change password.";

std::string NotAnInteger(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}

std::vector<TCommandCase> NoDisplayCases() {
    std::vector<TCommandCase> cases = {
        {"EmptyArgument", {""}, NoDisplayToShow},
        {"HugeArgument", {Repeat('x', 100000)}, NoDisplayToShow},
        {"HugeArgumentNamingPreview", {"/p" + Repeat('x', 99998)}, NotAnInteger("")},
        {"HugeWindowNumber", {"/p", Repeat('7', 100000)}, NotAnInteger(Repeat('7', 100000))},
        {"Utf8Switch", {"/\xc3\xbc"}, NoDisplayToShow},
        {"Utf8LetterAlone", {"\xc3\xbc"}, NoDisplayToShow},
        {"InvalidBytes", {"\xff\xfe"}, NoDisplayToShow},
        {"InvalidBytesAfterPreview", {"/p\xff", "12"}, ""},
        {"Utf8Digits",
         {"/p", "\xd9\xa1\xd9\xa2\xd9\xa3"},
         NotAnInteger("\xd9\xa1\xd9\xa2\xd9\xa3")},
        {"InvalidBytesAsNumber", {"/a", "\xff\x80"}, NotAnInteger("\xff\x80")},
        {"SetupWithoutDisplay", {"/c"}, "ostrelle: Setup needs a graphical display"},
        {"ManyArgumentsSaver", Extras({"/s"}, 5000), NoDisplayToShow},
        {"ManyArgumentsPreview", Extras({"/p", "1234"}, 5000), ""},
        {"ManyArgumentsSetup", Extras({"/c"}, 5000), "ostrelle: Setup needs a graphical display"},
        {"ManyArgumentsPassword", Extras({"/a", "1234"}, 5000), NoMpr},
    };
    // A first word that is no option is the mode switch, whatever follows its second
    // character, and the saver reads no word after it that is not an option.
    for (const auto& [name, arguments] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"SwitchWithNumber", {"-s:1234"}},
             {"SwitchSa", {"-sa"}},
             {"SwitchSlashSa", {"/sa"}},
             {"SwitchXs", {"xs"}},
             {"SwitchOtherLetter", {"-x1"}},
             {"SwitchWord", {"-saver"}},
             {"SwitchThenNegative", {"/s", "-1"}},
             {"SwitchThenWord", {"/s", "foo"}},
             {"SwitchThenDashLetter", {"/s", "-x"}}})
        cases.push_back({name, arguments, NoDisplayToShow});
    // The window number of the preview and of the password change.
    for (const auto& [mode, label] : {std::pair<std::string, std::string>{"/p", "Preview"},
                                      std::pair<std::string, std::string>{"/a", "Password"}}) {
        const std::string valid = mode == "/a" ? NoMpr : ""; // a preview of no window ends silently
        cases.push_back({label + "WithoutNumber", {mode}, NotAnInteger("")});
        cases.push_back({label + "Letters", {mode, "abc"}, NotAnInteger("abc")});
        cases.push_back({label + "Negative", {mode, "-5"}, valid});
        cases.push_back({label + "Overflow", {mode, "99999999999"}, NotAnInteger("99999999999")});
        cases.push_back({label + "HexPrefixAlone", {mode, "0x"}, NotAnInteger("0x")});
        cases.push_back({label + "DollarAlone", {mode, "$"}, NotAnInteger("$")});
        cases.push_back({label + "NoSuchWindow", {mode, "123456789"}, valid});
    }
    return cases;
}

class NoDisplay : public ::testing::TestWithParam<TCommandCase> {};

TEST_P(NoDisplay, EndsWithZeroAndSaysWhy) {
    const TCommandCase& c = GetParam();
    TConfigHome home;
    const TChildRun run = RunChildProcess(Command(c.Arguments), Environment(home, ""), Deadline);
    ExpectEndedWithZero(run);
    if (!c.Stderr.empty()) {
        EXPECT_NE(run.Stderr.find(c.Stderr), std::string::npos) << run.Describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NoDisplay, ::testing::ValuesIn(NoDisplayCases()),
                         [](const ::testing::TestParamInfo<TCommandCase>& row) {
                             return row.param.Name;
                         });

// ---- a display that cannot be reached ----

// A display number no server listens on.
std::string UnreachableDisplay() {
    for (int n = 600; n < 1000; ++n) {
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return ":" + std::to_string(n);
    }
    return ":999";
}

class DeadDisplay : public ::testing::TestWithParam<TCommandCase> {};

TEST_P(DeadDisplay, EndsWithZeroAndSaysWhy) {
    const TCommandCase& c = GetParam();
    TConfigHome home;
    const TChildRun run =
        RunChildProcess(Command(c.Arguments), Environment(home, UnreachableDisplay()), Deadline);
    ExpectEndedWithZero(run);
    if (!c.Stderr.empty()) {
        EXPECT_NE(run.Stderr.find(c.Stderr), std::string::npos) << run.Describe();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeadDisplay,
    ::testing::Values(TCommandCase{"Saver", {"/s"}, NoDisplayToShow},
                      TCommandCase{"Preview", {"/p", "1234"}, ""},
                      TCommandCase{"Password", {"/a", "1234"}, NoMpr},
                      TCommandCase{"BadNumber", {"/p", "abc"}, NotAnInteger("abc")},
                      // Qt's platform plugin ends the process when the server is not there.
                      TCommandCase{"Setup", {"/c"}, "ostrelle: Setup needs a graphical display"}),
    [](const ::testing::TestParamInfo<TCommandCase>& row) { return row.param.Name; });

// ---- closed pipes ----

// Output into a pipe whose reader has gone (`ostrelle ... | true`): the write fails and the
// program still ends with its own exit code, never by SIGPIPE.
struct TClosedPipeCase {
    std::string Name;
    std::vector<std::string> Arguments;
    TClosedOutputs Closed;
    int ExitCode;
};

void PrintTo(const TClosedPipeCase& c, std::ostream* out) { *out << c.Name; }

class ClosedPipe : public ::testing::TestWithParam<TClosedPipeCase> {};

TEST_P(ClosedPipe, EndsWithItsOwnExitCode) {
    const TClosedPipeCase& c = GetParam();
    TConfigHome home;
    const TChildRun run =
        RunChildProcess(Command(c.Arguments), Environment(home, ""), Deadline, {}, c.Closed);
    ASSERT_TRUE(run.Started);
    EXPECT_FALSE(run.Hung) << run.Describe();
    EXPECT_TRUE(run.Exited) << run.Describe();
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Describe();
}

constexpr TClosedOutputs Both{true, true};
constexpr TClosedOutputs OnlyStdout{true, false};
constexpr TClosedOutputs OnlyStderr{false, true};

INSTANTIATE_TEST_SUITE_P(
    Table, ClosedPipe,
    ::testing::Values(TClosedPipeCase{"BadOption", {"--bogus"}, Both, 1},
                      TClosedPipeCase{"BadOptionStderrOnly", {"--bogus"}, OnlyStderr, 1},
                      TClosedPipeCase{"Help", {"--help"}, OnlyStdout, 0},
                      TClosedPipeCase{"SaverWithoutDisplay", {"/s"}, Both, 0},
                      TClosedPipeCase{"SetupWithoutDisplay", {"/c"}, Both, 0},
                      TClosedPipeCase{"PreviewBadNumber", {"/p", "abc"}, Both, 0},
                      TClosedPipeCase{"PasswordWithoutProvider", {"/a", "1234"}, Both, 0}),
    [](const ::testing::TestParamInfo<TClosedPipeCase>& row) { return row.param.Name; });

// ---- a display that goes away while the program starts ----

// The real server is reached through a display of the test's own whose n-th connection is
// passed on, refused or cut right after the server's greeting: the moment the server goes is
// the same in every run. The saver's first connection is its claim on the display, SDL's
// come next; Setup's first is its own look for a display, Qt's comes next. Every case ends
// with 0 and one line on standard error saying why; a saver whose line goes into a closed
// pipe still ends with 0.
struct TVanishCase {
    std::string Name;
    std::vector<std::string> Arguments;
    std::vector<TConnectionFate> Plan;
    std::string Line; // what the one line on standard error holds
    TClosedOutputs Closed = {};
    std::vector<std::string> Environment = {}; // beside the test's own
};

void PrintTo(const TVanishCase& c, std::ostream* out) { *out << c.Name; }

class VanishingServer : public ::testing::TestWithParam<TVanishCase> {
protected:
    static void SetUpTestSuite() {
        FServer = std::make_unique<TXvfbServer>();
        if (!FServer->Start("800x600x24")) FServer.reset();
    }
    static void TearDownTestSuite() { FServer.reset(); }

    static inline std::unique_ptr<TXvfbServer> FServer;
};

const char* const LostConnection = "ostrelle: lost the connection to the display";
const char* const SetupCannotConnect =
    "ostrelle: Setup needs a graphical display (could not connect to display";

TEST_P(VanishingServer, EndsWithZeroAndOneLine) {
    if (!FServer) GTEST_SKIP() << "no Xvfb";
    const TVanishCase& c = GetParam();
    constexpr int Rounds = 3;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TVanishingDisplay display(FServer->DisplayName(), c.Plan);
        ASSERT_TRUE(display.Valid());
        TConfigHome home;
        // No session bus: its autolaunch would open a connection of its own to the display.
        std::vector<std::string> environment = Environment(home, display.DisplayName());
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent");
        environment.push_back("XDG_RUNTIME_DIR=" + home.Path());
        environment.insert(environment.end(), c.Environment.begin(), c.Environment.end());
        const TChildRun run =
            RunChildProcess(Command(c.Arguments), environment, Deadline, {}, c.Closed);
        ExpectEndedWithZero(run);
        EXPECT_GE(display.Connections(), int(c.Plan.size())) << "the plan was not reached";
        if (!c.Closed.Stderr) {
            EXPECT_NE(run.Stderr.find(c.Line), std::string::npos) << run.Describe();
            EXPECT_EQ(std::count(run.Stderr.begin(), run.Stderr.end(), '\n'), 1) << run.Describe();
        }
    }
}

using enum TConnectionFate;

INSTANTIATE_TEST_SUITE_P(
    Table, VanishingServer,
    ::testing::Values(
        // Qt's connection refused after the look passed: Qt's fatal message ended in abort().
        TVanishCase{"SetupQtRefused", {"/c"}, {PassOn, Refuse}, SetupCannotConnect},
        // The look's own connection cut: Xlib's handler ended with 1.
        TVanishCase{"SetupLookCut", {"/c"}, {CutAfterSetup}, LostConnection},
        TVanishCase{"SetupQtCut", {"/c"}, {PassOn, CutAfterSetup}, LostConnection},
        // The claim's connection cut: Xlib's handler ended with 1 ("XIO: fatal IO error").
        TVanishCase{"SaverClaimCut", {"/s"}, {CutAfterSetup}, LostConnection},
        TVanishCase{"SaverClaimCutClosedPipe", {"/s"}, {CutAfterSetup}, LostConnection, Both},
        TVanishCase{"SaverSdlRefused", {"/s"}, {PassOn, Refuse}, NoDisplayToShow},
        TVanishCase{"SaverSdlCut", {"/s"}, {PassOn, CutAfterSetup}, LostConnection},
        // In a daemon's window there is no claim: SDL's connection is the first, and nothing
        // but the handler put in place before SDL starts stands between its loss and Xlib's.
        TVanishCase{"DaemonWindowSdlCut",
                    {"--root"},
                    {CutAfterSetup},
                    LostConnection,
                    {},
                    {"XSCREENSAVER_WINDOW=0x400001"}}),
    [](const ::testing::TestParamInfo<TVanishCase>& row) { return row.param.Name; });

// ---- two displays ----

// Display A is the one the program is told about; display B holds a window whose number is
// handed to it.
class TwoDisplays : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        FA = std::make_unique<TXvfbServer>();
        FB = std::make_unique<TXvfbServer>();
        if (!FA->Start() || !FB->Start()) {
            FB.reset();
            FA.reset();
        }
    }
    static void TearDownTestSuite() {
        FB.reset();
        FA.reset();
    }

    void SetUp() override {
        if (!FA || !FB) GTEST_SKIP() << "no Xvfb to start two displays on";
        FClientA = std::make_unique<TXClient>(FA->DisplayName());
        FClientB = std::make_unique<TXClient>(FB->DisplayName());
        if (!FClientA->Valid() || !FClientB->Valid()) GTEST_SKIP() << "cannot connect to Xvfb";
        WindowOnB = FClientB->CreateMappedWindow(200, 150);
        ASSERT_NE(WindowOnB, 0u);
        ASSERT_FALSE(FClientA->WindowExists(WindowOnB))
            << "the number of B's window happens to name a window on A too";
    }

    // Runs the program on display A, answering every message box it shows there.
    TChildRun RunOnA(const std::vector<std::string>& arguments) {
        Titles.clear();
        return RunChildProcess(Command(arguments), Environment(FHome, FA->DisplayName()), Deadline,
                               [this] {
                                   for (const auto& [window, name] : FClientA->TopLevelWindows()) {
                                       if (name.empty()) continue;
                                       Titles.insert(name);
                                       FClientA->PressReturn(window);
                                   }
                               });
    }

    unsigned long WindowOnB = 0;
    std::set<std::string> Titles; // of the windows the run showed on A

private:
    static inline std::unique_ptr<TXvfbServer> FA;
    static inline std::unique_ptr<TXvfbServer> FB;
    std::unique_ptr<TXClient> FClientA;
    std::unique_ptr<TXClient> FClientB;
    TConfigHome FHome;
};

TEST_F(TwoDisplays, PreviewIntoAWindowOfAnotherDisplayEnds) {
    const TChildRun run = RunOnA({"/p", std::to_string(WindowOnB)});
    ExpectEndedWithZero(run);
    EXPECT_TRUE(Titles.empty()) << "nothing to show: the window is not on this display";
}

TEST_F(TwoDisplays, PasswordChangeOwnedByAWindowOfAnotherDisplayShowsItsMessage) {
    const TChildRun run = RunOnA({"/a", std::to_string(WindowOnB)});
    ExpectEndedWithZero(run);
    EXPECT_EQ(Titles, std::set<std::string>{"Screen saver"});
}

TEST_F(TwoDisplays, PreviewIntoANumberThatNamesNoWindowEnds) {
    for (const char* number : {"123456789", "-5", "0"}) {
        SCOPED_TRACE(number);
        const TChildRun run = RunOnA({"/p", number});
        ExpectEndedWithZero(run);
        EXPECT_TRUE(Titles.empty());
    }
}

// The conversion error in a box captioned with the application's title, answered by the
// test; then the program ends.
TEST_F(TwoDisplays, BadWindowNumbersShowTheConversionError) {
    for (const char* mode : {"/p", "/a"}) {
        for (const char* number : {"", "abc", "99999999999", "0x", "$"}) {
            SCOPED_TRACE(std::string(mode) + " " + number);
            const TChildRun run = RunOnA({mode, number});
            ExpectEndedWithZero(run);
            EXPECT_EQ(Titles, std::set<std::string>{"Ostrelle"});
        }
    }
}

} // namespace
