/*
 * Installs the built program into a temporary folder and writes a shell script there for a daemon
 * to run in the saver's place. The constructor does this step by step and stops at the first
 * failure with the reason in FProblem, so Problem() has to be checked before anything else is
 * used. The script leaves each run's process id, window, error output and exit status in files
 * under state/. The reading methods parse those files anew on each call, which lets a test poll
 * them while the daemon works.
 */
#include "tests/desktop/DaemonRig.h"

#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/SaverProcess.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Unset, unreadable, zero and negative values all come down to the default of 10, as atoi gives 0
// for text that is no number.
int CycleCount() {
    const char* text = std::getenv("OSTRELLE_DAEMON_CYCLES");
    const int asked = text ? std::atoi(text) : 0;
    return asked > 0 ? asked : 10;
}

// Signal 0 delivers nothing and only checks that the process can be signalled. The test for a
// positive pid keeps out 0, which SaverPid returns when nothing was recorded and which kill would
// take as the caller's whole process group.
bool Alive(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

// SigCgt is a hexadecimal mask in which signal n has bit n - 1: SIGTERM is 15, so bit 14 (0x4000)
// decides. If the process is gone the file cannot be read and the answer is false.
bool CatchesSigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1u;
    return false;
}

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The wrapper's line that hands the saver readable leak suppressions; empty when there is
// nothing to hand on.
std::string SanitizerOptionsLine(const fs::path& root) {
    const std::string text = ReadableLeakOptions(root);
    // The text goes between single quotes in the script, where a quote of its own would end the
    // string early, so such a text is dropped.
    if (text.empty() || text.find('\'') != std::string::npos) return {};
    return "LSAN_OPTIONS='" + text + "'\nexport LSAN_OPTIONS\n";
}

} // namespace

TDaemonRig::TDaemonRig() {
    if (!FUser.Problem.empty()) {
        FProblem = FUser.Problem;
        return;
    }
    const fs::path root = FDir.Path();
    // The daemon may run as another user, who must be able to enter this folder to reach the
    // script and the program.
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
    // The script runs as the daemon's user and creates its files here, so that user needs write
    // access.
    fs::permissions(root / "state", fs::perms::all);
    if (!FUser.HandOver((root / "home").string())) {
        FProblem = "cannot hand the home folder to nobody";
        return;
    }
    const std::string program = (root / "prefix" / OSTRELLE_INSTALL_BINDIR / "ostrelle").string();
    const std::string state = (root / "state").string();
    // The saver runs in the background so that the shell can act on its trap while it waits. A
    // signal cuts the wait short, so the loop waits again as long as kill -0 still finds the
    // saver. The pid and window files are overwritten by each run, whereas status gains one line
    // per run, which makes its line count the number of ended runs.
    std::ofstream(Wrapper()) << "#!/bin/sh\n"
                             << SanitizerOptionsLine(root) << "\"" << program << "\" \"$@\" 2>>\""
                             << state << "/stderr\" &\n"
                             << "saver=$!\n"
                             << "echo $saver > \"" << state << "/saver.pid\"\n"
                             << "echo \"$XSCREENSAVER_WINDOW\" > \"" << state << "/window\"\n"
                             << "trap 'kill -TERM $saver 2>/dev/null' TERM INT\n"
                             << "while :; do\n"
                             << "    wait $saver; status=$?\n"
                             << "    kill -0 $saver 2>/dev/null || break\n"
                             << "done\n"
                             // A wait cut short by the trap reports the signal, and the shell
                             // may have taken the saver's status meanwhile: it tells it once
                             // more, or 127 when the loop's wait already had it.
                             << "wait $saver; last=$?\n"
                             << "[ $last -ne 127 ] && status=$last\n"
                             << "echo $status >> \"" << state << "/status\"\n";
    fs::permissions(Wrapper(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
}

bool TDaemonRig::HandOver(const std::string& path) const { return FUser.HandOver(path); }

// Builds the words in the order they take effect: the switch of user, then env with the NAME=value
// settings, then the program by its full path and its arguments. The command must not be empty, as
// its first word is used unchecked.
std::vector<std::string> TDaemonRig::As(const std::vector<std::string>& environment,
                                        const std::vector<std::string>& command) const {
    std::vector<std::string> words = FUser.RunAs();
    words.push_back(ProgramPath("env"));
    words.insert(words.end(), environment.begin(), environment.end());
    words.push_back(ProgramPath(command.front())); // the user's PATH may differ
    words.insert(words.end(), command.begin() + 1, command.end());
    return words;
}

bool TDaemonRig::Run(const std::vector<std::string>& environment,
                     const std::vector<std::string>& command, const std::string& log) const {
    // env in front of the command sets what matters (the display among it).
    TSaverProcess process(As(environment, command), SaverEnvironment("", Home(), {}), log);
    // A command that hangs for more than ten seconds or dies by a signal counts as failed, just
    // like a non-zero exit.
    const TSaverProcess::TEnd end = process.WaitForEnd(10s);
    return end.Ended && !end.Signalled && end.ExitCode == 0;
}

std::vector<std::string> TDaemonRig::Statuses() const {
    return Lines(ReadText(FDir.Path() + "/state/status"));
}

std::string TDaemonRig::SaverErrors() const { return ReadText(FDir.Path() + "/state/stderr"); }

std::string TDaemonRig::SaverWindow() const {
    const std::string text = ReadText(FDir.Path() + "/state/window");
    return text.substr(0, text.find('\n'));
}

// Gives 0 as long as no run has written its pid, a value that Alive reports as not alive.
pid_t TDaemonRig::SaverPid() const {
    const std::string text = ReadText(FDir.Path() + "/state/saver.pid");
    return text.empty() ? 0 : pid_t(std::atol(text.c_str()));
}
