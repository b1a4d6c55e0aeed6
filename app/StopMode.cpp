/*
 * Polls for a claim's holder and signals it whenever it differs from the last one signalled, until
 * none is left or time runs out.
 */
#include "app/StopMode.h"

#include "wayland/WaylandSaverClaim.h"
#include "x11/SaverClaim.h"

#include <signal.h>

#include <chrono>
#include <thread>

namespace {

std::optional<pid_t> Holder(const TStopPlaces& places) {
    // X is asked only when no Wayland holder is found, so two savers are ended in turn, within one
    // shared deadline.
    if (places.WaylandLockPath)
        if (const auto pid = TWaylandSaverClaim::HolderPid(*places.WaylandLockPath)) return pid;
    if (places.X11) return TSaverClaim::HolderPid();
    return std::nullopt;
}

} // namespace

void RunStopMode(const TStopPlaces& places) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    std::optional<pid_t> signalled;
    while (const auto pid = Holder(places)) {
        if (pid != signalled) {
            kill(*pid, SIGTERM);
            signalled = pid;
        }
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(20ms);
    }
}
