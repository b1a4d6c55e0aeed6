/*
 * Turns a stream of Idle and Active changes into starting and stopping one child process.
 * RunIdleWatch takes the signals over first, then opens a source, then loops: reap the child,
 * check for a stop, let the source prepare, sleep in ppoll, apply the changes in order. The
 * handlers share only StopWanted with the loop and run while ppoll has its own mask in place, so
 * the flag is looked at with those signals blocked. Leaving the loop by any return ends the child
 * through TSaverChild's destructor.
 */
#include "idle/IdleWatch.h"

#include "idle/IdleSource.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

volatile sig_atomic_t StopWanted = 0;
void NoteStop(int) { StopWanted = 1; }
// Does nothing, yet must exist: SIGCHLD is ignored by default and would not interrupt ppoll, so an
// ended child would stay unreaped until the next idle change.
void NoteChild(int) {}

// SIGTERM, SIGINT and SIGCHLD wake the wait and are blocked everywhere else, so that none
// lands between the look at the flags and the wait.
class TWatchSignals {
public:
    TWatchSignals() {
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = NoteStop;
        sigaction(SIGTERM, &action, &FOldTerm);
        sigaction(SIGINT, &action, &FOldInt);
        action.sa_handler = NoteChild;
        // Only a child that ends should wake the wait, not one that is merely suspended.
        action.sa_flags = SA_NOCLDSTOP;
        sigaction(SIGCHLD, &action, &FOldChild);
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signal : {SIGTERM, SIGINT, SIGCHLD}) sigaddset(&blocked, signal);
        sigprocmask(SIG_BLOCK, &blocked, &FOldMask);
        // Built from the inherited mask, so other signals the parent had blocked stay blocked
        // during the wait, while these three get through even if they were blocked at the start.
        FWaitMask = FOldMask;
        for (int signal : {SIGTERM, SIGINT, SIGCHLD}) sigdelset(&FWaitMask, signal);
    }
    ~TWatchSignals() {
        sigprocmask(SIG_SETMASK, &FOldMask, nullptr);
        sigaction(SIGCHLD, &FOldChild, nullptr);
        sigaction(SIGINT, &FOldInt, nullptr);
        sigaction(SIGTERM, &FOldTerm, nullptr);
    }
    TWatchSignals(const TWatchSignals&) = delete;
    TWatchSignals& operator=(const TWatchSignals&) = delete;
    const sigset_t& WaitMask() const { return FWaitMask; }
    // What a saver started from here must begin with: nothing blocked, the default actions.
    const sigset_t& OldMask() const { return FOldMask; }

private:
    struct sigaction FOldTerm {};
    struct sigaction FOldInt {};
    struct sigaction FOldChild {};
    sigset_t FOldMask{};
    sigset_t FWaitMask{};
};

// The saver this watcher started, while it runs.
class TSaverChild {
public:
    TSaverChild() = default;
    ~TSaverChild() { End(); }
    TSaverChild(const TSaverChild&) = delete;
    TSaverChild& operator=(const TSaverChild&) = delete;

    bool Running() const { return FPid > 0; }

    void Start(const TIdleWatchPlan& plan, const sigset_t& mask) {
        // The argument array is complete before fork, so the child has nothing to allocate. execv
        // wants writable char pointers, hence the local copies; they must outlive the call.
        std::vector<char*> argv;
        std::string name = "ostrelle";
        argv.push_back(name.data());
        std::vector<std::string> args = plan.SaverArgs;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            // Default actions come before unblocking: a SIGTERM that arrived since fork then ends
            // the child, instead of running NoteStop in it. The mask has to be restored because it
            // survives execv.
            for (int signal : {SIGTERM, SIGINT, SIGCHLD}) ::signal(signal, SIG_DFL);
            sigprocmask(SIG_SETMASK, &mask, nullptr);
            execv(plan.Program.c_str(), argv.data());
            // Leaves without running the parent's exit handlers or flushing its copied stdio
            // buffers.
            _exit(127);
        }
        // If fork fails FPid stays -1, and a later Idle tries again.
        if (pid > 0) FPid = pid;
    }

    // Asks the saver to end; it is reaped when it has.
    void Stop() {
        if (FPid > 0 && !FStopSent) kill(FPid, SIGTERM);
        FStopSent = true;
    }

    // Reaps the saver if it has ended.
    void Reap() {
        if (FPid > 0 && waitpid(FPid, nullptr, WNOHANG) == FPid) {
            // Once reaped, the number may belong to another process, so it must not be signalled
            // again.
            FPid = -1;
            FStopSent = false;
        }
    }

    // Ends the saver and waits for it, a few seconds at most (it ends in order within one).
    void End() {
        using namespace std::chrono_literals;
        if (FPid <= 0) return;
        Stop();
        // Polls every 10 ms, so at most about 300 looks before SIGKILL, which cannot be caught and
        // lets the blocking waitpid return.
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (FPid > 0 && std::chrono::steady_clock::now() < deadline) {
            Reap();
            if (FPid > 0) std::this_thread::sleep_for(10ms);
        }
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
            FPid = -1;
        }
    }

private:
    pid_t FPid = -1;
    bool FStopSent = false;
};

// Tries Wayland first, and skips it when the display name is null or empty. Then only GNOME's
// reason is printed; if both were tried, the two are joined, as in "no Wayland compositor answers,
// and no session bus".
std::unique_ptr<IIdleSource> OpenSource(const TIdleWatchPlan& plan) {
    std::string waylandWhy, gnomeWhy;
    if (plan.WaylandDisplay && plan.WaylandDisplay[0])
        if (auto source = OpenWaylandIdleSource(plan.WaylandDisplay, plan.IdleSeconds, waylandWhy))
            return source;
    if (auto source = OpenMutterIdleSource(plan.IdleSeconds, gnomeWhy)) return source;
    std::string why = waylandWhy.empty() ? gnomeWhy : waylandWhy + ", and " + gnomeWhy;
    std::fprintf(stderr, "ostrelle: no idle time to watch: %s\n", why.c_str());
    return nullptr;
}

} // namespace

void RunIdleWatch(const TIdleWatchPlan& plan) {
    TWatchSignals signals;
    StopWanted = 0;
    const auto source = OpenSource(plan);
    if (!source) return;
    // Declared after signals, so it is destroyed first: the child is ended while SIGTERM and
    // SIGINT are still blocked, and a second one cannot cut that short.
    TSaverChild saver;
    std::vector<TIdleChange> changes;
    for (;;) {
        saver.Reap();
        if (StopWanted) return;
        changes.clear();
        bool alive = source->Prepare(changes);
        // Changes found by Prepare are applied at once; sleeping first would hold them back until
        // something else arrived.
        if (alive && changes.empty()) {
            pollfd wait{source->Descriptor(), POLLIN, 0};
            // No timeout: only the descriptor or a signal ends the wait. A signal gives -1, which
            // leaves alive true and changes empty, so the loop goes round to Reap and StopWanted.
            const int ready = ppoll(&wait, 1, nullptr, &signals.WaitMask());
            // A hang-up with input still to read is not the end yet; a hang-up or error alone is.
            if (ready > 0)
                alive = (wait.revents & (POLLHUP | POLLERR)) == 0 || (wait.revents & POLLIN);
            if (ready > 0 && alive) alive = source->Read(changes);
        }
        // Runs even when the source has just gone, so changes read before the loss still count.
        for (const TIdleChange change : changes) {
            saver.Reap();
            if (change == TIdleChange::Idle && !saver.Running())
                saver.Start(plan, signals.OldMask());
            else if (change == TIdleChange::Active)
                saver.Stop();
        }
        if (!alive) {
            std::fprintf(stderr, "ostrelle: %s went away; the idle watch ends\n", source->Name());
            return;
        }
    }
}
