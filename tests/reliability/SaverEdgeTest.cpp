// The real program at the edges, on a private Xvfb: SIGTERM and SIGINT at any moment of
// start-up (a table of delays) end it with 0, in saver and in Setup mode, also when the X
// server goes away under the dialog; a settings path that would block (a FIFO, a lock held
// by another process) does not keep it from starting or ending; and a standalone saver keeps
// the keyboard: another client taking the focus or holding a grab gets no key while it runs,
// any key ends it, and a second saver on the same display ends at once with 0.

#include "tests/desktop/SaverProcess.h"
#include "tests/reliability/XClient.h"
#include "tests/win32/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr auto EndDeadline = 60000ms;
constexpr auto UpDeadline = 60000ms;
#else
constexpr auto EndDeadline = 15000ms;
constexpr auto UpDeadline = 20000ms;
#endif

class SaverEdges : public ::testing::Test {
protected:
    void SetUp() override {
        FServer = std::make_unique<TXvfbServer>();
        if (!FServer->Start("800x600x24")) GTEST_SKIP() << "no Xvfb";
        FClient = std::make_unique<TXClient>(FServer->DisplayName());
        if (!FClient->Valid()) GTEST_SKIP() << "cannot connect to Xvfb";
        std::string pattern = (fs::temp_directory_path() / "ostrelle-edges-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FHome = pattern;
        fs::create_directories(Folder());
    }
    void TearDown() override {
        FClient.reset();
        FServer.reset();
        std::error_code ignored;
        if (!FHome.empty()) fs::remove_all(FHome, ignored);
    }

    fs::path Folder() const { return FHome / "config" / "ostrelle"; }

    std::unique_ptr<TSaverProcess> Start(const std::vector<std::string>& arguments,
                                         const std::string& log = "run") {
        std::vector<std::string> command = {OSTRELLE_EXECUTABLE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return std::make_unique<TSaverProcess>(
            command,
            SaverEnvironment(
                FServer->DisplayName(), FHome.string(),
                {"XDG_CONFIG_HOME=" + (FHome / "config").string(),
                 std::string("LSAN_OPTIONS=suppressions=") + RELIABILITY_LSAN_SUPPRESSIONS}),
            (FHome / (log + ".log")).string());
    }

    // A top-level window with this name is on the display, mapped.
    bool WindowShown(const std::string& name) {
        for (const auto& [window, windowName] : FClient->TopLevelWindows())
            if (windowName == name && FClient->Viewable(window)) return true;
        return false;
    }

    // Waits until the saver's window is up; false if it is not within the deadline. A key
    // pressed before the saver has its window ends nothing: the keyboard is not its yet.
    bool WaitForSaver(TSaverProcess& saver) {
        const bool up =
            WaitUntil([&] { return !saver.Running() || WindowShown("Ostrelle"); }, UpDeadline) &&
            saver.Running();
        std::this_thread::sleep_for(500ms); // a couple of the saver's keyboard retakes
        return up;
    }

    // Waits until the saver holds the keyboard: a grab of the test's own is then refused.
    // (Only where the test holds no grab itself: a grab of its own would be taken again.)
    bool WaitForKeyboardHeld(unsigned long probe) {
        return WaitUntil(
            [&] {
                if (!FClient->GrabKeyboard(probe)) return true;
                FClient->UngrabKeyboard();
                return false;
            },
            UpDeadline);
    }

    static void ExpectEndedWithZero(const TSaverProcess::TEnd& end, TSaverProcess& process) {
        EXPECT_TRUE(end.Ended) << "still running; output:\n" << process.Output();
        EXPECT_FALSE(end.Signalled) << "ended by a signal; output:\n" << process.Output();
        EXPECT_EQ(end.ExitCode, 0) << process.Output();
    }

    // Presses one key on the display, as a user at the keyboard would (XTEST).
    void PressKey(const std::string& key) {
        const std::string command = "DISPLAY=" + FServer->DisplayName() + " xdotool key " + key;
        ASSERT_EQ(std::system(command.c_str()), 0) << "xdotool is needed for the keyboard cases";
    }

    std::unique_ptr<TXvfbServer> FServer;
    std::unique_ptr<TXClient> FClient;
    fs::path FHome;
};

// ---- signals at start-up ----

// Whether the process catches the signal now (/proc's SigCgt mask): true from the moment
// main has installed its handler. Before that the program is still being loaded, which no
// program of its own can guard.
bool CatchesSignal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1)) & 1u;
    }
    return false;
}

struct TSignalCase {
    std::string Name;
    const char* Mode;
    int Signal;
    std::chrono::milliseconds Delay; // after main has begun
};

void PrintTo(const TSignalCase& c, std::ostream* out) { *out << c.Name; }

class StartupSignals : public SaverEdges, public ::testing::WithParamInterface<TSignalCase> {};

TEST_P(StartupSignals, EndTheProgramWithZero) {
    const TSignalCase& c = GetParam();
    auto program = Start({c.Mode});
    ASSERT_TRUE(program->Started());
    ASSERT_TRUE(
        WaitUntil([&] { return !program->Running() || CatchesSignal(program->Pid(), c.Signal); },
                  UpDeadline));
    std::this_thread::sleep_for(c.Delay); // counted from main's first line
    ::kill(program->Pid(), c.Signal);
    ExpectEndedWithZero(program->WaitForEnd(EndDeadline), *program);
}

std::vector<TSignalCase> SignalCases() {
    std::vector<TSignalCase> cases;
    for (const int ms : {0, 1, 5, 15, 40, 80, 150, 300, 600, 1500})
        cases.push_back({"SaverTermAfter" + std::to_string(ms) + "ms", "/s", SIGTERM,
                         std::chrono::milliseconds(ms)});
    cases.push_back({"SaverIntAt0ms", "/s", SIGINT, 0ms});
    cases.push_back({"SaverIntAfter60ms", "/s", SIGINT, 60ms});
    cases.push_back({"SaverIntAfter1000ms", "/s", SIGINT, 1000ms});
    cases.push_back({"SetupTermAt0ms", "/c", SIGTERM, 0ms});
    cases.push_back({"SetupTermAfter50ms", "/c", SIGTERM, 50ms});
    cases.push_back({"SetupTermAfter400ms", "/c", SIGTERM, 400ms});
    cases.push_back({"SetupTermAfter2000ms", "/c", SIGTERM, 2000ms});
    cases.push_back({"SetupIntAfter2000ms", "/c", SIGINT, 2000ms});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, StartupSignals, ::testing::ValuesIn(SignalCases()),
                         [](const ::testing::TestParamInfo<TSignalCase>& row) {
                             return row.param.Name;
                         });

// Qt ends with 1 when its display goes; Setup ends with 0 in every case.
TEST_F(SaverEdges, SetupEndsWithZeroWhenTheDisplayGoesAway) {
    auto setup = Start({"/c"});
    ASSERT_TRUE(WaitUntil([&] { return !setup->Running() || WindowShown("Setup"); }, UpDeadline))
        << setup->Output();
    ASSERT_TRUE(setup->Running()) << setup->Output();
    FClient.reset();
    FServer->Stop();
    ExpectEndedWithZero(setup->WaitForEnd(EndDeadline), *setup);
}

// ---- settings paths that would block ----

struct TBlockingPath {
    const char* Name;
    void (*Plant)(const fs::path& folder, int& heldFd);
};

void PrintTo(const TBlockingPath& c, std::ostream* out) { *out << c.Name; }

class BlockingPaths : public SaverEdges, public ::testing::WithParamInterface<TBlockingPath> {};

TEST_P(BlockingPaths, NeitherKeepTheSaverFromStartingNorFromEnding) {
    int held = -1;
    GetParam().Plant(Folder(), held);
    auto saver = Start({"/s"});
    EXPECT_TRUE(WaitForSaver(*saver)) << "no saver window; output:\n" << saver->Output();
    ExpectEndedWithZero(saver->Terminate(EndDeadline), *saver);
    if (held >= 0) ::close(held);
    EXPECT_FALSE(fs::is_regular_file(Folder() / "user.reg")) << "the saver wrote settings";
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlockingPaths,
    ::testing::Values(TBlockingPath{"Fifo",
                                    [](const fs::path& folder, int&) {
                                        ::mkfifo((folder / "user.reg").c_str(), 0600);
                                    }},
                      TBlockingPath{"LockHeldOnFirstRun",
                                    [](const fs::path& folder, int& held) {
                                        held = ::open((folder / "user.reg.lock").c_str(),
                                                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                                        ::flock(held, LOCK_EX);
                                    }}),
    [](const ::testing::TestParamInfo<TBlockingPath>& row) { return std::string(row.param.Name); });

// ---- the keyboard ----

// Another client moves the focus to its own window: the key still goes to the saver, which
// ends; the other window gets nothing.
TEST_F(SaverEdges, FocusTakenByAnotherClientLeavesTheKeysWithTheSaver) {
    const unsigned long other = FClient->CreateKeyWindow(200, 200);
    auto saver = Start({"/s"});
    ASSERT_TRUE(WaitForSaver(*saver)) << saver->Output();
    // On a loaded machine the saver's grab may come after its window is shown.
    ASSERT_TRUE(WaitForKeyboardHeld(other)) << saver->Output();
    FClient->Focus(other);
    // SDL lets every grab of its connection go when its window loses the focus, and the
    // saver takes the keyboard back at once: the key comes once the saver has seen the focus
    // go and holds the keyboard again.
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(WaitForKeyboardHeld(other)) << saver->Output();
    PressKey("a");
    ExpectEndedWithZero(saver->WaitForEnd(EndDeadline), *saver);
    EXPECT_EQ(FClient->KeyPresses(other), 0) << "a key reached the window under the saver";
}

// Another client holds the keyboard when the saver starts and lets go later: the saver
// takes it then, and the next key ends it.
TEST_F(SaverEdges, KeyboardHeldByAnotherClientIsTakenBackWhenLetGo) {
    const unsigned long other = FClient->CreateKeyWindow(200, 200);
    ASSERT_TRUE(FClient->GrabKeyboard(other));
    auto saver = Start({"/s"});
    ASSERT_TRUE(WaitForSaver(*saver)) << saver->Output();
    FClient->UngrabKeyboard();
    FClient->Focus(other);
    std::this_thread::sleep_for(1000ms); // a few of the saver's retakes
    PressKey("b");
    ExpectEndedWithZero(saver->WaitForEnd(EndDeadline), *saver);
    EXPECT_EQ(FClient->KeyPresses(other), 0) << "a key reached the window under the saver";
}

// A second standalone saver on a display where one runs ends at once with 0; the first
// keeps running until a key.
TEST_F(SaverEdges, SecondSaverOnTheDisplayEndsAtOnce) {
    auto first = Start({"/s"}, "first");
    ASSERT_TRUE(WaitForSaver(*first)) << first->Output();
    auto second = Start({"/s"}, "second");
    ExpectEndedWithZero(second->WaitForEnd(EndDeadline), *second);
    EXPECT_TRUE(first->Running());
    PressKey("c");
    ExpectEndedWithZero(first->WaitForEnd(EndDeadline), *first);
}

} // namespace
