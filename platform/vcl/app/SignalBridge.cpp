#include "vcl/app/SignalBridge.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {
// Written by the signal handler, so it cannot live in an object the handler cannot reach.
volatile sig_atomic_t SignalReceived = 0;
std::atomic<const char*> EndMessage{nullptr};
std::atomic<bool> Ending{false};
// The waiters' eventfds, written by the handler; claimed and let go again, never closed.
constexpr int WakeSlots = 4;
std::atomic<int> WakeFds[WakeSlots] = {-1, -1, -1, -1};
std::atomic<bool> WakeClaimed[WakeSlots] = {false, false, false, false};

void NoteSignal(int) {
    if (Ending.load()) _exit(0);
    SignalReceived = 1;
    const int saved = errno; // the interrupted code may be about to read it
    for (const auto& slot : WakeFds) {
        const uint64_t one = 1; // write() is safe in a handler
        if (const int fd = slot.load(); fd >= 0) {
            const ssize_t ignored = write(fd, &one, sizeof one);
            (void)ignored;
        }
    }
    errno = saved;
    if (const char* message = EndMessage.load()) {
        const ssize_t ignored = write(STDERR_FILENO, message, std::strlen(message));
        (void)ignored;
        _exit(0);
    }
}

void InstallNoteSignal(struct sigaction* oldTerm, struct sigaction* oldInt) {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, oldTerm);
    sigaction(SIGINT, &action, oldInt);
}
} // namespace

void TSignalBridge::EndAtOnceWith(const char* message) { EndMessage.store(message); }

void TSignalBridge::InstallForProcess() { InstallNoteSignal(nullptr, nullptr); }

void TSignalBridge::IgnoreClosedPipes() { signal(SIGPIPE, SIG_IGN); }

void TSignalBridge::EndAtOnceFromNowOn() {
    Ending.store(true);
    InstallNoteSignal(nullptr, nullptr);
}

void TSignalBridge::Install() {
    if (FInstalled) return;
    InstallNoteSignal(&FOldTerm, &FOldInt);
    FInstalled = true;
}

void TSignalBridge::Uninstall() {
    if (!FInstalled) return;
    if (Ending.load()) {
        FInstalled = false; // the handler stays: it ends the process from now on
        return;
    }
    sigaction(SIGTERM, &FOldTerm, nullptr);
    sigaction(SIGINT, &FOldInt, nullptr);
    FInstalled = false;
}

bool TSignalBridge::RequestPending() { return SignalReceived != 0; }

int TSignalBridge::ClaimWakeDescriptor() {
    for (int i = 0; i < WakeSlots; ++i) {
        bool free = false;
        if (!WakeClaimed[i].compare_exchange_strong(free, true)) continue;
        int fd = WakeFds[i].load();
        if (fd < 0) {
            fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (fd < 0) {
                WakeClaimed[i] = false;
                return -1;
            }
            WakeFds[i].store(fd);
        }
        eventfd_t stale = 0;
        eventfd_read(fd, &stale); // what came while nobody held it
        return fd;
    }
    return -1;
}

void TSignalBridge::ReleaseWakeDescriptor(int fd) {
    for (int i = 0; i < WakeSlots; ++i)
        if (fd >= 0 && WakeFds[i].load() == fd) WakeClaimed[i] = false;
}

bool TSignalBridge::TakeRequest() {
    if (!SignalReceived) return false;
    SignalReceived = 0;
    return true;
}
