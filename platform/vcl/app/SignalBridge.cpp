#include "SignalBridge.h"

#include <atomic>

namespace {
// Written by the signal handler, so it cannot live in an object the handler cannot reach.
volatile sig_atomic_t SignalReceived = 0;

void NoteSignal(int) { SignalReceived = 1; }
} // namespace

void TSignalBridge::Install() {
    if (FInstalled) return;
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &FOldTerm);
    sigaction(SIGINT, &action, &FOldInt);
    FInstalled = true;
}

void TSignalBridge::Uninstall() {
    if (!FInstalled) return;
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
