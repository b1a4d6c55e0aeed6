#include "vcl/app/SignalBridge.h"

#include <atomic>
#include <cstring>
#include <unistd.h>

namespace {
// Written by the signal handler, so it cannot live in an object the handler cannot reach.
volatile sig_atomic_t SignalReceived = 0;
std::atomic<const char*> EndMessage{nullptr};
std::atomic<bool> Ending{false};

void NoteSignal(int) {
    if (Ending.load()) _exit(0);
    SignalReceived = 1;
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

bool TSignalBridge::TakeRequest() {
    if (!SignalReceived) return false;
    SignalReceived = 0;
    return true;
}
