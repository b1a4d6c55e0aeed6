// The installed saver under the real daemons Debian ships: XScreenSaver, activated and
// deactivated again and again (with one pause by SIGSTOP while it runs), and xsecurelock,
// ended by SIGTERM. A small wrapper, run by the daemon in the saver's place, records how
// each run of the saver ended: its exit status, or 128 and the signal that killed it.

#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/XServer.h"
#include "tests/desktop/XSession.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Activate/deactivate cycles per run; OSTRELLE_DAEMON_CYCLES asks for more (a measurement).
int CycleCount() {
    const char* text = std::getenv("OSTRELLE_DAEMON_CYCLES");
    const int asked = text ? std::atoi(text) : 0;
    return asked > 0 ? asked : 10;
}

std::string ProgramPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(std::string(path ? path : "") + ":/usr/sbin:/sbin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return folder + "/" + name;
    return {};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A sanitized program reads its leak suppressions from a file named in LSAN_OPTIONS, which
// may lie in a folder the daemon's user cannot read (a clone under /root): the wrapper hands
// the saver a readable copy. Empty when there is nothing to hand on.
std::string SanitizerOptionsLine(const fs::path& root) {
    const char* options = std::getenv("LSAN_OPTIONS");
    if (!options) return {};
    std::string text = options;
    const std::string key = "suppressions=";
    if (const auto at = text.find(key); at != std::string::npos) {
        const auto from = at + key.size();
        const auto to = text.find(':', from);
        const fs::path copy = root / "lsan.supp";
        std::error_code failed;
        fs::copy_file(text.substr(from, to - from), copy, fs::copy_options::overwrite_existing,
                      failed);
        if (failed) return {};
        fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);
        text.replace(from, to == std::string::npos ? std::string::npos : to - from, copy.string());
    }
    if (text.find('\'') != std::string::npos) return {};
    return "LSAN_OPTIONS='" + text + "'\nexport LSAN_OPTIONS\n";
}

// The program installed into a private prefix, with the wrapper the daemons run, all of it
// readable by the user the daemon runs as. XScreenSaver refuses to run savers as root, so
// as root the daemons run as "nobody".
class TDaemonRig {
public:
    TDaemonRig() {
        FAsNobody = geteuid() == 0;
        if (FAsNobody) {
            const passwd* nobody = getpwnam("nobody");
            if (!nobody || ProgramPath("runuser").empty()) {
                FProblem = "running as root, and no way to become \"nobody\"";
                return;
            }
            FUser = nobody->pw_uid;
            FGroup = nobody->pw_gid;
        }
        const fs::path root = FDir.Path();
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        const std::string install = std::string("\"") + OSTRELLE_CMAKE_COMMAND + "\" --install \"" +
                                    OSTRELLE_BUILD_DIR + "\" --prefix \"" + FDir.Path() +
                                    "/prefix\" > \"" + FDir.Path() + "/install.log\" 2>&1";
        if (std::system(install.c_str()) != 0) {
            FProblem = "install failed: " + ReadText(root / "install.log");
            return;
        }
        fs::create_directories(root / "state");
        fs::create_directories(root / "home");
        fs::permissions(root / "state", fs::perms::all);
        if (FAsNobody && chown((root / "home").c_str(), FUser, FGroup) != 0) {
            FProblem = "cannot hand the home folder to nobody";
            return;
        }
        const std::string program =
            (root / "prefix" / OSTRELLE_INSTALL_BINDIR / "ostrelle").string();
        const std::string state = (root / "state").string();
        std::ofstream(Wrapper()) << "#!/bin/sh\n"
                                 << SanitizerOptionsLine(root) << "\"" << program
                                 << "\" \"$@\" 2>>\"" << state << "/stderr\" &\n"
                                 << "saver=$!\n"
                                 << "echo $saver > \"" << state << "/saver.pid\"\n"
                                 << "trap 'kill -TERM $saver 2>/dev/null' TERM INT\n"
                                 << "while :; do\n"
                                 << "    wait $saver; status=$?\n"
                                 << "    kill -0 $saver 2>/dev/null || break\n"
                                 << "done\n"
                                 << "echo $status >> \"" << state << "/status\"\n";
        fs::permissions(Wrapper(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    }

    const std::string& Problem() const { return FProblem; }
    std::string Wrapper() const { return FDir.Path() + "/saver.sh"; }
    std::string Home() const { return FDir.Path() + "/home"; }
    std::string Log(const std::string& name) const { return FDir.Path() + "/" + name + ".log"; }

    // The command words that run program as the daemon's user, with this environment.
    std::vector<std::string> As(const std::vector<std::string>& environment,
                                const std::vector<std::string>& command) const {
        std::vector<std::string> words;
        if (FAsNobody) words = {ProgramPath("runuser"), "-u", "nobody", "--"};
        words.push_back(ProgramPath("env"));
        words.insert(words.end(), environment.begin(), environment.end());
        words.push_back(ProgramPath(command.front())); // the user's PATH may differ
        words.insert(words.end(), command.begin() + 1, command.end());
        return words;
    }
    // Runs a command as the daemon's user and waits for it; true when it exits with 0.
    bool Run(const std::vector<std::string>& environment, const std::vector<std::string>& command,
             const std::string& log) const {
        // env in front of the command sets what matters (the display among it).
        TSaverProcess process(As(environment, command), SaverEnvironment("", Home(), {}), log);
        const TSaverProcess::TEnd end = process.WaitForEnd(10s);
        return end.Ended && !end.Signalled && end.ExitCode == 0;
    }

    std::vector<std::string> Statuses() const {
        return Lines(ReadText(FDir.Path() + "/state/status"));
    }
    std::string SaverErrors() const { return ReadText(FDir.Path() + "/state/stderr"); }
    pid_t SaverPid() const {
        const std::string text = ReadText(FDir.Path() + "/state/saver.pid");
        return text.empty() ? 0 : pid_t(std::atol(text.c_str()));
    }

private:
    TTempDir FDir;
    bool FAsNobody = false;
    uid_t FUser = 0;
    gid_t FGroup = 0;
    std::string FProblem;
};

// The rows of the sea between the sky and the rocks on an 800x600 screen.
TImage SeaBand(const TImage& screen) { return screen.Crop(0, 390, 800, 30); }

bool Alive(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

} // namespace

TEST(XScreenSaverTest, ActivateAndDeactivateManyTimesWithAPauseEndEveryRunInOrder) {
    for (const char* program : {"xscreensaver", "xscreensaver-command"})
        if (ProgramPath(program).empty())
            GTEST_SKIP() << program << " is not installed (tools/install-deps.sh installs it)";
    TDaemonRig rig;
    ASSERT_EQ(rig.Problem(), "");
    TXServer server("Xvfb", {"-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());

    std::ofstream(rig.Home() + "/.xscreensaver")
        << "mode: one\nselected: 0\nlock: False\nfade: False\nunfade: False\nsplash: False\n"
           "timeout: 0:30:00\nprograms: "
        << rig.Wrapper() << " --root\n";
    const std::vector<std::string> environment = {"DISPLAY=" + server.Display(),
                                                  "HOME=" + rig.Home()};
    TSaverProcess daemon(rig.As(environment, {"xscreensaver", "-no-splash", "-verbose"}),
                         SaverEnvironment(server.Display(), rig.Home(), {}), rig.Log("daemon"));
    ASSERT_TRUE(daemon.Started());
    const auto command = [&](const char* request) {
        return rig.Run(environment, {"xscreensaver-command", request}, rig.Log("command"));
    };
    ASSERT_TRUE(WaitUntil([&] { return command("-time"); }, kDrawDeadline))
        << "the daemon did not come up\n"
        << daemon.Output();

    const int cycles = CycleCount();
    const auto screen = [&] { return x.Capture(0); };
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle + 1));
        const pid_t before = rig.SaverPid();
        ASSERT_TRUE(command("-activate"));
        std::string mismatch;
        ASSERT_TRUE(WaitUntil([&] { return rig.SaverPid() != before; }, kDrawDeadline))
            << "the daemon started no saver\n"
            << daemon.Output();
        ASSERT_TRUE(WaitForScene(screen, 800, 600, kDrawDeadline, mismatch))
            << mismatch << "\n"
            << rig.SaverErrors() << daemon.Output();

        if (cycle == cycles / 2) {
            // The daemon's unlock dialog stops the saver; it is continued later.
            const pid_t saver = rig.SaverPid();
            ASSERT_EQ(kill(saver, SIGSTOP), 0);
            std::this_thread::sleep_for(3s);
            ASSERT_EQ(kill(saver, SIGCONT), 0);
            const TImage resumed = SeaBand(screen());
            EXPECT_TRUE(WaitUntil([&] { return SeaBand(screen()).Pixels != resumed.Pixels; }, 5s))
                << "the sea stands still after the pause";
            std::this_thread::sleep_for(500ms);
            EXPECT_TRUE(Alive(saver)) << "the pause ended the saver";
            EXPECT_EQ(int(rig.Statuses().size()), cycle);
        }

        ASSERT_TRUE(command("-deactivate"));
        ASSERT_TRUE(WaitUntil([&] { return int(rig.Statuses().size()) == cycle + 1; }, 10s))
            << "the saver did not end\n"
            << daemon.Output();
    }

    const std::vector<std::string> statuses = rig.Statuses();
    int orderly = 0;
    for (const std::string& status : statuses) orderly += status == "0";
    EXPECT_EQ(orderly, cycles) << "statuses: " << [&] {
        std::string all;
        for (const std::string& status : statuses) all += status + " ";
        return all;
    }();
    RecordProperty("Cycles", cycles);
    RecordProperty("OrderlyEnds", orderly);
    EXPECT_EQ(rig.SaverErrors().find("X Error"), std::string::npos) << rig.SaverErrors();
    // At most the one line saying the daemon's window went away first, per run.
    EXPECT_LE(CountLines(rig.SaverErrors()), cycles) << rig.SaverErrors();
    EXPECT_EQ(daemon.Output().find("crashed"), std::string::npos) << daemon.Output();

    command("-exit");
    daemon.WaitForEnd(kEndDeadline);
}

TEST(XSecureLockTest, SigtermToTheLockerEndsTheSaverInOrder) {
    if (ProgramPath("xsecurelock").empty())
        GTEST_SKIP() << "xsecurelock is not installed (tools/install-deps.sh installs it)";
    TDaemonRig rig;
    ASSERT_EQ(rig.Problem(), "");
    TXServer server("Xvfb", {"-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());

    // Xvfb's compositing would hide the saver's window from a screenshot.
    TSaverProcess locker(
        rig.As({"DISPLAY=" + server.Display(), "HOME=" + rig.Home(),
                "XSECURELOCK_SAVER=" + rig.Wrapper(), "XSECURELOCK_NO_COMPOSITE=1"},
               {"xsecurelock"}),
        SaverEnvironment(server.Display(), rig.Home(), {}), rig.Log("locker"));
    ASSERT_TRUE(locker.Started());
    std::string mismatch;
    ASSERT_TRUE(WaitForScene([&] { return x.Capture(0); }, 800, 600, kDrawDeadline, mismatch))
        << mismatch << "\n"
        << locker.Output() << rig.SaverErrors();
    const pid_t saver = rig.SaverPid();
    ASSERT_TRUE(Alive(saver));

    const TSaverProcess::TEnd end = locker.Terminate(kEndDeadline);
    EXPECT_TRUE(end.Ended) << locker.Output();
    EXPECT_TRUE(WaitUntil([&] { return !Alive(saver); }, kEndDeadline)) << "a saver was left";
    ASSERT_TRUE(WaitUntil([&] { return !rig.Statuses().empty(); }, kEndDeadline));
    EXPECT_EQ(rig.Statuses(), std::vector<std::string>{"0"}) << rig.SaverErrors();
    EXPECT_EQ(rig.SaverErrors().find("X Error"), std::string::npos) << rig.SaverErrors();
}
