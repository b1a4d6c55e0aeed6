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
std::atomic<int> WakeFd{-1};

void NoteSignal(int) {
    if (Ending.load()) _exit(0);
    SignalReceived = 1;
    if (const int fd = WakeFd.load(); fd >= 0) {
        const int saved = errno; // the interrupted code may be about to read it
        const uint64_t one = 1;  // write() is safe in a handler
        const ssize_t ignored = write(fd, &one, sizeof one);
        (void)ignored;
        errno = saved;
    }
    if (const char* message = EndMessage.load()) {
        const ssize_t ignored = write(STDERR_FILENO, message, std::strlen(message));
        (void)ignored;
        _exit(0);
    }
}

void InstallNoteSignal(struct sigaction* oldTerm, struct sigaction* oldInt) {
    TSignalBridge::WakeDescriptor(); // made here, before any signal can want it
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

int TSignalBridge::WakeDescriptor() {
    static const int fd = [] {
        const int made = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        WakeFd.store(made);
        return made;
    }();
    return fd;
}

bool TSignalBridge::TakeRequest() {
    if (!SignalReceived) return false;
    SignalReceived = 0;
    return true;
}
