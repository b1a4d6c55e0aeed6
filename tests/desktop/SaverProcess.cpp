/*
 * Launches a child with posix_spawn, follows it through waitpid and builds the environment it
 * receives. Running() is the non-blocking poll that reaps the child and records its status;
 * WaitForEnd() repeats it until the deadline, and Terminate() sends SIGTERM before that wait. Once
 * reaped, a pid may pass to another process, so the signals sent here go out after Running() has
 * confirmed the child.
 */
#include "tests/desktop/SaverProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

TSaverProcess::TSaverProcess(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment,
                             const std::string& logPath)
    : FLogPath(logPath) {
    // argv and envp point into these copies, so the pointers are taken once the vectors are
    // complete; growing either vector later could leave them dangling.
    std::vector<std::string> words = arguments;
    std::vector<std::string> variables = environment;
    std::vector<char*> argv, envp;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Sharing the log's open file gives stdout and stderr one offset, so neither overwrites the
    // other. File actions run in order, so this has to follow the open.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // argv[0] must be a path, as posix_spawn doesn't search PATH. The pid is unspecified after a
    // failure, hence the reset to -1.
    if (posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

TSaverProcess::~TSaverProcess() {
    if (Running()) {
        kill(FPid, SIGKILL);
        waitpid(FPid, &FStatus, 0);
    }
}

bool TSaverProcess::Running() {
    if (FPid <= 0 || FEnded) return false;
    // Without WUNTRACED, a child halted by SIGSTOP still counts as running.
    if (waitpid(FPid, &FStatus, WNOHANG) == FPid) FEnded = true;
    return !FEnded;
}

TSaverProcess::TEnd TSaverProcess::WaitForEnd(std::chrono::milliseconds deadline) {
    const auto start = std::chrono::steady_clock::now();
    TEnd end;
    end.Ended = WaitUntil([this] { return !Running(); }, deadline);
    end.Took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    // A child that never started also makes Running() false, so Ended is true at once; with no
    // status to decode, ExitCode stays -1, as it does after death by a signal.
    if (end.Ended && FEnded) {
        end.Signalled = WIFSIGNALED(FStatus);
        if (WIFEXITED(FStatus)) end.ExitCode = WEXITSTATUS(FStatus);
    }
    return end;
}

TSaverProcess::TEnd TSaverProcess::Terminate(std::chrono::milliseconds deadline) {
    if (Running()) kill(FPid, SIGTERM);
    return WaitForEnd(deadline);
}

std::string TSaverProcess::Output() const {
    std::ifstream file(FLogPath);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> SaverEnvironment(const std::string& display, const std::string& home,
                                          const std::vector<std::string>& extra) {
    static const char* const steering[] = {
        "DISPLAY",         "WAYLAND_DISPLAY",  "XSCREENSAVER_WINDOW", "HOME",
        "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",  "SDL_VIDEODRIVER",     "SDL_AUDIODRIVER",
        "XAUTHORITY",      "SDL_DISKAUDIOFILE"};
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    // The same name given twice would leave the choice to whoever reads it: extra wins.
    const auto given = [&](const std::string& name) {
        for (const std::string& entry : extra)
            if (nameOf(entry) == name) return true;
        return false;
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = nameOf(text);
        // With HOME=/a in extra, the inherited HOME is dropped here and the default one skipped
        // below, leaving a single entry. XAUTHORITY has no default, so it is absent unless extra
        // names it.
        bool keep = !given(name);
        for (const char* variable : steering) keep = keep && name != variable;
        if (keep) environment.push_back(text);
    }
    const std::vector<std::string> defaults = {
        "DISPLAY=" + display, "HOME=" + home,
        // The sound lock of this test's own, never the user's.
        "XDG_RUNTIME_DIR=" + home,
        // The sound plays (and is stopped at the end) without a sound card.
        "SDL_AUDIODRIVER=dummy"};
    for (const std::string& entry : defaults)
        if (!given(nameOf(entry))) environment.push_back(entry);
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}
