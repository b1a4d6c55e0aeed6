/*
 * Launches Xvfb as a child process and learns its display number through a pipe, then swaps
 * DISPLAY in this process's environment. Start first ends an earlier run, and Stop undoes both the
 * process and the variable, guided by FPid and FDisplay.
 */
#include "tests/win32/support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

extern char** environ;

bool TXvfbServer::Start(const std::string& screen, const std::string& extra) {
    // Restores the caller's DISPLAY first, so the value saved below is not that of our own
    // previous server.
    Stop();
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                     "-screen",   "0",          screen,
                                     "-nolisten", "tcp",        "-noreset"};
    std::istringstream more(extra);
    for (std::string word; more >> word;) args.push_back(word);
    // These pointers refer into args, so args must not change until the spawn is done.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&FPid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With our write end closed, a server that exits early gives end of file at once instead of a
    // full poll timeout.
    close(fds[1]);
    if (rc != 0) {
        FPid = -1;
        close(fds[0]);
        return false;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    // The 10 second limit applies to each byte, not to the whole number.
    pollfd wait{fds[0], POLLIN, 0};
    while (poll(&wait, 1, 10000) == 1) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        Stop();
        return false;
    }
    FDisplay = ":" + number;
    const char* old = std::getenv("DISPLAY");
    // Tells an unset DISPLAY from one set to an empty string, so Stop can restore either.
    FHadDisplay = old != nullptr;
    FOldDisplay = old ? old : "";
    setenv("DISPLAY", FDisplay.c_str(), 1);
    return true;
}

void TXvfbServer::Stop() {
    if (FPid > 0) {
        kill(FPid, SIGTERM);
        int status = 0;
        waitpid(FPid, &status, 0);
        FPid = -1;
    }
    if (!FDisplay.empty()) {
        if (FHadDisplay)
            setenv("DISPLAY", FOldDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
        FDisplay.clear();
    }
}
