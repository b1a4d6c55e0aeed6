#include "win32/RunningClock.h"

#include <atomic>
#include <mutex>
#include <signal.h>

namespace {
// Written by the signal handler; a lock-free atomic is safe there.
std::atomic<int> Continued{0};
static_assert(std::atomic<int>::is_always_lock_free);

void NoteContinue(int) { Continued.store(1); }
} // namespace

DWORD TRunningClock::Read(DWORD raw, bool continued) {
    // Unsigned differences: right across the counter's wrap.
    if (continued && FRead) FStopped += raw - FLastRaw;
    FLastRaw = raw;
    FRead = true;
    return raw - FStopped;
}

void InstallContinueNotice() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = NoteContinue;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGCONT, &action, nullptr);
    });
}

bool TakeContinueNotice() { return Continued.exchange(0) != 0; }
