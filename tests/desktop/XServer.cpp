/*
 * Starts an X server as a child process and learns its display number through a pipe. The
 * constructor blocks until the number arrives, the server exits or the wait runs out; a filled
 * FDisplay marks success. The destructor ends the child and reaps it.
 */
#include "tests/desktop/XServer.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

extern char** environ;

TXServer::TXServer(const std::string& program, const std::vector<std::string>& arguments) {
    int numberPipe[2];
    if (pipe(numberPipe) != 0) return;

    // -displayfd: the server picks a free display and writes its number once it listens.
    std::vector<std::string> words = {program, "-displayfd", std::to_string(numberPipe[1])};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers reach into the strings of words, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child drops just the read end; it keeps the write end under the number named in its
    // arguments.
    posix_spawn_file_actions_addclose(&actions, numberPipe[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", 1, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 1, 0);
    const int spawned =
        posix_spawnp(&FPid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With our copy closed, a server that dies early gives end of file at once instead of a 20
    // second wait.
    close(numberPipe[1]);
    if (spawned != 0) {
        FPid = -1;
        close(numberPipe[0]);
        return;
    }

    std::string number;
    for (;;) {
        pollfd wait{numberPipe[0], POLLIN, 0};
        if (poll(&wait, 1, 20000) <= 0) break;
        char c = 0;
        if (read(numberPipe[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(numberPipe[0]);
    // "99" and a newline give ":99". After a timeout FDisplay stays empty, but FPid is kept so the
    // destructor still ends the process.
    if (!number.empty()) FDisplay = ":" + number;
}

TXServer::~TXServer() {
    if (FPid > 0) {
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
    }
}

bool ProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}
