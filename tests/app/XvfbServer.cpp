/*
 * Runs Xvfb as a child process for as long as the object lives. The constructor spawns it with the
 * write end of a pipe, reads the display number from the other end up to a newline, and stores it
 * with a colon in front. If the pipe or the spawn fails, or no digit arrives, the display name
 * stays empty, which is how callers see the failure. The destructor stops the child and waits for
 * it.
 */
#include "XvfbServer.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

TXvfbServer::TXvfbServer() {
    int numberPipe[2];
    if (pipe(numberPipe) != 0) return;

    // -displayfd makes the server choose a free display and write its number to the pipe
    // once it accepts connections.
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", std::to_string(numberPipe[1]),
                                          "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child needs only the write end, which stays open under the number passed after
    // -displayfd.
    posix_spawn_file_actions_addclose(&actions, numberPipe[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", 1, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 1, 0);
    const int spawned =
        posix_spawnp(&FPid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, the read below sees end of file if the server exits early,
    // and doesn't sit out the timeout.
    close(numberPipe[1]);
    if (spawned != 0) {
        // The pid is unspecified after a failed spawn; -1 keeps the destructor from signalling
        // some other process.
        FPid = -1;
        close(numberPipe[0]);
        return;
    }

    std::string number;
    for (;;) {
        pollfd wait{numberPipe[0], POLLIN, 0};
        // The limit is 20 seconds for each byte, not for the whole number.
        if (poll(&wait, 1, 20000) <= 0) break;
        char c = 0;
        if (read(numberPipe[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(numberPipe[0]);
    if (!number.empty()) FDisplay = ":" + number;
}

TXvfbServer::~TXvfbServer() {
    if (FPid > 0) {
        kill(FPid, SIGTERM);
        // Reaps the child, which would otherwise stay as a zombie until the test program ends.
        waitpid(FPid, nullptr, 0);
    }
}
