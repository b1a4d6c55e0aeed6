/*
 * Starts a program by way of a short-lived intermediate process and turns the outcome into a yes
 * or no, or into a shell-style code. SpawnDetached prepares the argument pointers and spawn
 * settings, then forks; the child spawns the program and exits at once, and its exit status
 * carries the result back to the waiting parent. ShellOpen checks its arguments, then passes the
 * target through ShellOpenTarget to SpawnDetached.
 */
#include "win32/Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

// posix_spawn's attribute and file-action objects, released on every path.
struct TSpawnSetup {
    posix_spawnattr_t Attributes;
    posix_spawn_file_actions_t Actions;
    // Set last, once both objects are initialised. The destructor destroys nothing without it, so
    // the constructor frees Attributes itself when Actions cannot be initialised.
    bool Ready = false;

    TSpawnSetup(const std::string& directory) {
        if (posix_spawnattr_init(&Attributes) != 0) return;
        if (posix_spawn_file_actions_init(&Actions) != 0) {
            posix_spawnattr_destroy(&Attributes);
            return;
        }
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        // Blocked and ignored signals survive an exec, so the program would otherwise inherit
        // ours. Both sets take effect only through the flags below.
        posix_spawnattr_setsigmask(&Attributes, &none);
        posix_spawnattr_setsigdefault(&Attributes, &all);
        posix_spawnattr_setflags(&Attributes, short(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                    POSIX_SPAWN_SETSID));
        posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
        if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&Actions, directory.c_str());
        Ready = true;
    }
    ~TSpawnSetup() {
        if (!Ready) return;
        posix_spawn_file_actions_destroy(&Actions);
        posix_spawnattr_destroy(&Attributes);
    }
    TSpawnSetup(const TSpawnSetup&) = delete;
    TSpawnSetup& operator=(const TSpawnSetup&) = delete;
};

} // namespace

bool SpawnDetached(const std::vector<std::string>& argv, const std::string& directory) {
    if (argv.empty() || argv[0].empty()) return false;
    // Everything the intermediate process needs is prepared before the fork, so that it
    // only calls posix_spawnp and _exit.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    TSpawnSetup setup(directory);
    if (!setup.Ready) return false;

    const pid_t intermediate = fork();
    if (intermediate < 0) return false;
    if (intermediate == 0) {
        pid_t program = 0;
        const int rc = posix_spawnp(&program, args[0], &setup.Actions, &setup.Attributes,
                                    args.data(), environ);
        // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
        // which could write pending output twice.
        _exit(rc == 0 ? 0 : 127);
    }
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(intermediate, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0)
        return errno == ECHILD; // children reaped by an ignored SIGCHLD: unknown, assume started
    // An intermediate process killed by a signal also counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ShellOpenTarget(const std::string& file) {
    if (file.size() > 4 && strncasecmp(file.c_str(), "www.", 4) == 0) return "http://" + file;
    return file;
}

HINSTANCE ShellOpen(const char* operation, const char* file, const char* directory) {
    if (operation && *operation && strcasecmp(operation, "open") != 0) return SE_ERR_NOASSOC;
    if (!file || !*file) return SE_ERR_FNF;
    return SpawnDetached({"xdg-open", ShellOpenTarget(file)}, directory ? directory : "")
               ? SHELL_STARTED
               : SE_ERR_FNF;
}
