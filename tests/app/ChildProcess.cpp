/*
 * Starts a program with posix_spawn, gathers what it prints through one pipe and waits for it
 * under a single deadline that covers both reading and reaping. RunChild first drains the pipe
 * until end of file or the deadline, then polls for the exit status, and kills the child once time
 * is up. EnvironmentWith prepares the variable list that RunChild hands on, starting from this
 * process's own environ.
 */
#include "tests/app/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace {

// The pointers lead into the strings' own buffers, so texts must outlive the result and stay
// unchanged. The closing null is the end mark posix_spawn needs for both argv and envp.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& remove,
                                         const std::vector<std::string>& add) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // A variable that add sets again is dropped here too, so adding "DISPLAY=:5" replaces an
        // inherited "DISPLAY=:0" instead of leaving two entries.
        const bool removed = std::ranges::find(remove, name) != remove.end() ||
                             std::ranges::any_of(add, [&](const std::string& added) {
                                 return added.substr(0, added.find('=')) == name;
                             });
        if (!removed) result.push_back(text);
    }
    result.insert(result.end(), add.begin(), add.end());
    return result;
}

TChildResult RunChild(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      std::chrono::milliseconds deadline) {
    TChildResult result;
    int output[2];
    if (pipe(output) != 0) return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    // Both streams share the one pipe, so Output keeps them in the order they were written.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[1]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);

    std::vector<std::string> argumentCopy = arguments;
    std::vector<std::string> environmentCopy = environment;
    std::vector<char*> argv = PointersTo(argumentCopy);
    std::vector<char*> envp = PointersTo(environmentCopy);

    pid_t child = -1;
    // posix_spawn does not search PATH, so arguments[0] must be a usable path, and arguments must
    // not be empty.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its write end, or read would never report end of file after the child
    // exits.
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        result.Output = "cannot start " + arguments[0];
        return result;
    }

    // Read until the child closes its output or the deadline passes.
    const auto end = std::chrono::steady_clock::now() + deadline;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // Less than a whole millisecond left truncates to 0 and counts as expired.
        if (left.count() <= 0) break;
        pollfd wait{output[0], POLLIN, 0};
        const int ready = poll(&wait, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        result.Output.append(buffer, size_t(got));
    }
    close(output[0]);

    // The output closed: the child is ending. Give it until the deadline to be reaped.
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        // A child that overran the deadline while being read gets one last check above before it
        // is killed. The blocking waitpid then collects it, so no zombie stays behind, and
        // Finished stays false while the output read so far is kept.
        if (std::chrono::steady_clock::now() >= end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return result;
        }
        usleep(1000);
    }
    result.Finished = true;
    if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    result.Signalled = WIFSIGNALED(status);
    return result;
}
