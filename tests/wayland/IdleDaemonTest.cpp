// Starting the saver on idle in a Wayland session: README's swayidle line as written there
// (only the minutes made seconds), run by the real swayidle under headless sway, and the
// saver's own idle watch (--idle) on sway's idle protocol. The user comes back by a key
// (wtype's virtual keyboard) or by a move of the pointer (sway's seat cursor command).

#include "tests/wayland/SwaySession.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

#define SKIP_WITHOUT_SWAY(session)                                                                 \
    if (!(session).Problem().empty()) GTEST_SKIP() << (session).Problem()

const std::string Readme = OSTRELLE_README;

// The first line of README.md that starts with start (leading blanks aside), trimmed.
std::string ReadmeLine(const std::string& start) {
    std::istringstream lines(ReadText(Readme));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line.compare(first, start.size(), start) == 0)
            return line.substr(first);
    }
    return {};
}

// Every "timeout FROM" of a swayidle line made "timeout TO".
std::string WithTimeout(std::string line, int from, int to) {
    const std::string old = "timeout " + std::to_string(from) + " ";
    for (size_t at = line.find(old); at != std::string::npos; at = line.find(old, at))
        line.replace(at, old.size(), "timeout " + std::to_string(to) + " ");
    return line;
}

void WriteScript(const fs::path& path, const std::string& text) {
    std::ofstream(path) << "#!/bin/sh\n" << text;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// What the user does to come back.
enum class TReturn { Key, Pointer };

void ComeBack(const TSwaySession& session, TReturn how) {
    if (how == TReturn::Key)
        // From the session's keyboard, which the saver took on as it started.
        session.Run({"wtype", "-k", "a"});
    else
        session.Run({"swaymsg", "seat", "-", "cursor", "move", "15", "10"});
}

// README's idle set-up, for one test: a folder first on PATH where "ostrelle" runs the built
// saver (through the session's wrapper, which notes its pid and exit status) and "swaylock"
// is a stand-in that notes when it ran; another process named "ostrelle" (an open Setup
// dialog, say) that must be left alone.
class TReadmeIdle {
public:
    explicit TReadmeIdle(const TSwaySession& session) : FSession(session) {
        const fs::path bin = fs::path(session.Home()) / "bin";
        fs::create_directories(bin);
        WriteScript(bin / "ostrelle", "case \"$1\" in --stop) exec \"" + Program +
                                          "\" \"$@\";; esac\nexec /bin/sh \"" +
                                          session.SaverCommand("saver") + "\" \"$@\"\n");
        FLocks = session.Home() + "/locks";
        WriteScript(bin / "swaylock", "date +%s.%N >> \"" + FLocks + "\"\n");
        FPath = "PATH=" + bin.string() + ":/usr/local/bin:/usr/bin:/bin";
        const fs::path other = fs::path(session.Home()) / "other";
        fs::create_directories(other);
        fs::copy_file(ProgramPath("sleep"), other / "ostrelle");
        FBystander = std::make_unique<TSaverProcess>(
            session.As({(other / "ostrelle").string(), "600"}),
            std::vector<std::string>{"PATH=/usr/bin:/bin"}, session.Log("bystander"));
    }

    // Runs README's swayidle line, its idle and lock minutes made seconds.
    std::unique_ptr<TSaverProcess> Start(int idleSeconds, int lockSeconds) const {
        std::string line = ReadmeLine("swayidle ");
        line = WithTimeout(WithTimeout(line, 600, idleSeconds), 900, lockSeconds);
        return std::make_unique<TSaverProcess>(
            FSession.As({"/bin/sh", "-c", "exec " + line}, {FPath}),
            std::vector<std::string>{"PATH=/usr/bin:/bin"}, FSession.Log("swayidle"));
    }

    // runuser, which the bystander runs under, leaves its child behind when it is killed.
    ~TReadmeIdle() {
        for (const pid_t child : ChildrenOf(FBystander->Pid())) kill(child, SIGKILL);
    }
    TReadmeIdle(const TReadmeIdle&) = delete;
    TReadmeIdle& operator=(const TReadmeIdle&) = delete;

    std::string Locks() const { return ReadText(FLocks); }
    bool BystanderRuns() const { return FBystander->Running(); }

private:
    const TSwaySession& FSession;
    std::string FLocks;
    std::string FPath;
    std::unique_ptr<TSaverProcess> FBystander;
};

} // namespace

TEST(ReadmeIdleLines, SayWhatTheyDo) {
    // What the tests below run is what README shows.
    const std::string swayidle = ReadmeLine("swayidle ");
    EXPECT_NE(swayidle.find("timeout 600 "), std::string::npos) << swayidle;
    EXPECT_NE(swayidle.find("timeout 900 "), std::string::npos) << swayidle;
    EXPECT_NE(swayidle.find("ostrelle --stop"), std::string::npos) << swayidle;
    EXPECT_EQ(swayidle.find("pkill"), std::string::npos) << swayidle;
    // hypridle's listener (hypridle starts its commands in the background by itself).
    EXPECT_EQ(ReadmeLine("on-timeout = "), "on-timeout = ostrelle");
    EXPECT_EQ(ReadmeLine("on-resume = "), "on-resume = ostrelle --stop");
    EXPECT_EQ(ReadText(Readme).find("pkill"), std::string::npos);
}

TEST(ReadmeIdleLines, SwayidleStartsTheSaverAndAKeyOrAPointerMoveEndsIt) {
    for (const TReturn how : {TReturn::Key, TReturn::Pointer}) {
        SCOPED_TRACE(how == TReturn::Key ? "key" : "pointer");
        TSwaySession session;
        SKIP_WITHOUT_SWAY(session);
        if (ProgramPath("swayidle").empty()) GTEST_SKIP() << "swayidle is not installed";
        ASSERT_TRUE(session.PlugKeyboard());
        TReadmeIdle idle(session);
        auto swayidle = idle.Start(2, 120);
        ASSERT_TRUE(WaitUntil([&] { return session.SaverPid("saver") > 0; }, 10s))
            << ReadText(session.Log("swayidle"));
        const pid_t first = session.SaverPid("saver");
        std::string mismatch;
        ASSERT_TRUE(WaitForScene([&] { return session.Capture("HEADLESS-1"); }, 1024, 768,
                                 kDrawDeadline, mismatch))
            << mismatch;

        ComeBack(session, how);
        std::optional<int> status;
        EXPECT_TRUE(WaitUntil([&] { return (status = session.SaverStatus("saver")).has_value(); },
                              kEndDeadline))
            << ReadText(session.Log("swayidle"));
        EXPECT_EQ(status, 0) << ReadText(session.Log("saver"));
        EXPECT_EQ(session.SaverWindows(), 0);
        // swayidle was not held up: the next idle time starts the next saver.
        EXPECT_TRUE(WaitUntil(
            [&] {
                const pid_t next = session.SaverPid("saver");
                return next > 0 && next != first;
            },
            10s))
            << ReadText(session.Log("swayidle"));
        EXPECT_TRUE(idle.BystanderRuns());
        swayidle->Terminate(3s);
        kill(session.SaverPid("saver"), SIGTERM);
    }
}

TEST(ReadmeIdleLines, TheLockComesOnTimeOverTheRunningSaverWhichThenEnds) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    if (ProgramPath("swayidle").empty()) GTEST_SKIP() << "swayidle is not installed";
    TReadmeIdle idle(session);
    const auto started = std::chrono::steady_clock::now();
    auto swayidle = idle.Start(2, 5);
    ASSERT_TRUE(WaitUntil([&] { return session.SaverPid("saver") > 0; }, 10s))
        << ReadText(session.Log("swayidle"));
    ASSERT_TRUE(WaitUntil([&] { return !idle.Locks().empty(); }, 10s));
    const double lockedAfter =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Due 5 s after swayidle's start, the saver still running; 50 ms polls and a loaded machine.
    EXPECT_GT(lockedAfter, 4.5);
    EXPECT_LT(lockedAfter, 6.5);
    std::optional<int> status;
    EXPECT_TRUE(WaitUntil([&] { return (status = session.SaverStatus("saver")).has_value(); },
                          kEndDeadline));
    EXPECT_EQ(status, 0) << ReadText(session.Log("saver"));
    EXPECT_TRUE(idle.BystanderRuns());
    swayidle->Terminate(3s);
}

TEST(IdleWatch, StartsTheSaverOnSwaysIdleTimeAndEndsItWhenTheUserComesBack) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    ASSERT_TRUE(session.PlugKeyboard());
    auto watch = session.StartSaver({"--idle", "2s", "--gulls", "3"}, "watch");
    ASSERT_TRUE(WaitUntil([&] { return session.SaverPid("watch") > 0; }, 5s));
    const pid_t watcher = session.SaverPid("watch");
    for (const TReturn how : {TReturn::Pointer, TReturn::Key}) {
        SCOPED_TRACE(how == TReturn::Key ? "key" : "pointer");
        std::vector<pid_t> savers;
        ASSERT_TRUE(WaitUntil([&] { return (savers = ChildrenOf(watcher)).size() == 1; }, 10s))
            << ReadText(session.Log("watch"));
        std::string mismatch;
        EXPECT_TRUE(WaitForScene([&] { return session.Capture("HEADLESS-1"); }, 1024, 768,
                                 kDrawDeadline, mismatch))
            << mismatch;
        ComeBack(session, how);
        EXPECT_TRUE(WaitUntil([&] { return !ProcessRuns(savers.front()); }, kEndDeadline));
        EXPECT_TRUE(WaitUntil([&] { return session.SaverWindows() == 0; }, kEndDeadline));
        EXPECT_FALSE(session.SaverStatus("watch").has_value()) << ReadText(session.Log("watch"));
    }
    // Ended while its saver runs: both end, with 0.
    std::vector<pid_t> savers;
    ASSERT_TRUE(WaitUntil([&] { return (savers = ChildrenOf(watcher)).size() == 1; }, 10s));
    kill(watcher, SIGTERM);
    std::optional<int> status;
    EXPECT_TRUE(WaitUntil([&] { return (status = session.SaverStatus("watch")).has_value(); }, 5s));
    EXPECT_EQ(status, 0) << ReadText(session.Log("watch"));
    EXPECT_FALSE(ProcessRuns(savers.front()));
}

// What --stop ends and what it leaves: a second call, or one with no saver, is no error.
TEST(StopSwitch, EndsTheSessionsSaverAndOnlyIt) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    std::string output;
    EXPECT_TRUE(session.Run({Program, "--stop"}, &output)) << output;
    EXPECT_EQ(output, "");
    auto saver = session.StartSaver({});
    std::string mismatch;
    ASSERT_TRUE(WaitForScene([&] { return session.Capture("HEADLESS-1"); }, 1024, 768,
                             kDrawDeadline, mismatch))
        << mismatch;
    EXPECT_TRUE(session.Run({Program, "--stop"}, &output)) << output;
    // It returns once the saver has let go of the screen.
    EXPECT_EQ(session.SaverWindows(), 0);
    std::optional<int> status;
    EXPECT_TRUE(WaitUntil([&] { return (status = session.SaverStatus("saver")).has_value(); },
                          kEndDeadline));
    EXPECT_EQ(status, 0) << ReadText(session.Log("saver"));

    // The lock's note outlives its saver; a pid it names, since taken by another process of
    // the user's, names nobody once the lock is free.
    std::string lock;
    for (const auto& entry : fs::directory_iterator(session.RuntimeDir()))
        if (entry.path().filename().string().starts_with("ostrelle-saver-")) lock = entry.path();
    ASSERT_FALSE(lock.empty());
    TSaverProcess other(session.As({"sleep", "600"}), {"PATH=/usr/bin:/bin"}, session.Log("other"));
    // As nobody, runuser starts it as its child; as the test's own user it is the process.
    std::this_thread::sleep_for(300ms);
    const std::vector<pid_t> children = ChildrenOf(other.Pid());
    const pid_t sleeper = children.empty() ? other.Pid() : children.front();
    std::ofstream(lock, std::ios::trunc) << sleeper << "\n";
    EXPECT_TRUE(session.Run({Program, "--stop"}, &output)) << output;
    EXPECT_TRUE(ProcessRuns(sleeper));
}
