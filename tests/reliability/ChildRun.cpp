/*
 * Starts a child with posix_spawn, collects its two output streams through separate pipes and
 * turns its wait status into a TChildRun. One loop does all the waiting: each round it polls
 * briefly, empties both pipes, asks whether the child has ended, checks the deadline and then
 * calls the caller's hook. The pipes are emptied while the child runs because a child blocked on a
 * full pipe would look hung. A failure to create the pipes or to spawn returns early with Started
 * still false.
 */
#include "tests/reliability/ChildRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

extern char** environ;

namespace {

// Closes a descriptor on every way out.
class TPipeEnd {
public:
    TPipeEnd() = default;
    explicit TPipeEnd(int fd) : FFd(fd) {}
    ~TPipeEnd() { Close(); }
    // A copy would close the same descriptor a second time.
    TPipeEnd(const TPipeEnd&) = delete;
    TPipeEnd& operator=(const TPipeEnd&) = delete;
    int Get() const { return FFd; }
    void Close() {
        if (FFd >= 0) ::close(FFd);
        // Forgetting the number makes a second Close, or the destructor after it, do nothing; the
        // system may have given that number to another file by then.
        FFd = -1;
    }

private:
    int FFd = -1;
};

// Reads what is there now; false once the writer is gone.
bool Drain(int fd, std::string& into) {
    char buffer[65536];
    // Needs a non-blocking descriptor, or the last read would wait for the child. A closed end,
    // passed as -1, fails with EBADF and yields false.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, size_t(n));
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
}

} // namespace

// Hung is tested before Exited because a hung run leaves Exited false and Signal 0, and would
// otherwise be told as killed by signal 0.
std::string TChildRun::Describe() const {
    std::ostringstream out;
    if (!Started)
        out << "not started";
    else if (Hung)
        out << "hung (killed at the deadline)";
    else if (Exited)
        out << "exit code " << ExitCode;
    else
        out << "killed by signal " << Signal << " (" << ::strsignal(Signal) << ")";
    std::string err = Stderr.size() > 2000 ? Stderr.substr(0, 2000) + "..." : Stderr;
    out << "; stderr: [" << err << "]";
    return out.str();
}

TChildRun RunChildProcess(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment,
                          std::chrono::milliseconds deadline,
                          const std::function<void()>& whileRunning, TClosedOutputs closed) {
    TChildRun run;
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return run;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    // From here every return closes all four descriptors; before this the error path has to do it
    // by hand.
    TPipeEnd outRead(out[0]), outWrite(out[1]), errRead(err[0]), errWrite(err[1]);
    // Closed before the child starts, so that its very first write finds no reader.
    if (closed.Stdout) outRead.Close();
    if (closed.Stderr) errRead.Close();

    // posix_spawn takes pointers to mutable chars, so they point into these copies, which must not
    // change until it returns. The first argument must be the program's path, as PATH is not
    // searched.
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates at 1 and 2 lose the close-on-exec flag while the pipe descriptors keep it, so
    // the program sees only its standard streams.
    posix_spawn_file_actions_adddup2(&actions, outWrite.Get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.Get(), 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that whatever it starts (a message box helper) goes with it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While the parent held a write end, its own reads could never report end of file.
    outWrite.Close();
    errWrite.Close();
    if (spawned != 0) return run;
    run.Started = true;
    ::fcntl(outRead.Get(), F_SETFL, O_NONBLOCK);
    ::fcntl(errRead.Get(), F_SETFL, O_NONBLOCK);

    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    bool ended = false;
    while (!ended) {
        pollfd fds[2] = {{outRead.Get(), POLLIN, 0}, {errRead.Get(), POLLIN, 0}};
        ::poll(fds, 2, 50);
        Drain(outRead.Get(), run.Stdout);
        Drain(errRead.Get(), run.Stderr);
        // Asked before the deadline is checked, so a child that ended in the last round counts as
        // ended, not hung.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= end) {
            run.Hung = true;
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ended = true;
            break;
        }
        if (whileRunning) whileRunning();
    }
    // What is still in the pipes, then anything the child left running in its group.
    Drain(outRead.Get(), run.Stdout);
    Drain(errRead.Get(), run.Stderr);
    ::kill(-pid, SIGKILL);
    // After a hang the status only tells of the SIGKILL sent above, so ExitCode stays -1 and
    // Signal 0.
    if (!run.Hung) {
        run.Exited = WIFEXITED(status);
        if (run.Exited) run.ExitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) run.Signal = WTERMSIG(status);
    }
    return run;
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& remove,
                                            const std::vector<std::string>& add) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool drop = false;
        for (const auto& r : remove) drop = drop || r == name;
        // Added names are dropped from the inherited entries too, so none appears twice: with
        // DISPLAY=:0 inherited and DISPLAY=:7 added, only DISPLAY=:7 remains.
        for (const auto& a : add) drop = drop || a.substr(0, a.find('=')) == name;
        if (!drop) result.push_back(text);
    }
    result.insert(result.end(), add.begin(), add.end());
    return result;
}
