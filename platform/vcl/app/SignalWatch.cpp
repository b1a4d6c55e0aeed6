/*
 * Keeps a thread in poll on two descriptors: one the signal bridge writes, which leads to the
 * callback, and one the destructor writes to end the thread. The destructor has to join before it
 * closes or releases them, because the thread uses both until then.
 */
#include "vcl/app/SignalWatch.h"

#include "vcl/app/SignalBridge.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

TSignalWatch::TSignalWatch(std::function<void()> onSignal) : FOnSignal(std::move(onSignal)) {
    FSignalFd = TSignalBridge::ClaimWakeDescriptor();
    FStopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FSignalFd < 0 || FStopFd < 0) return;
    try {
        FThread = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {
        // No thread: the loop's timeout finds the request a little later.
    }
}

TSignalWatch::~TSignalWatch() {
    if (FThread.joinable()) {
        eventfd_write(FStopFd, 1);
        FThread.join();
    }
    if (FStopFd >= 0) close(FStopFd);
    TSignalBridge::ReleaseWakeDescriptor(FSignalFd);
}

void TSignalWatch::Watch() {
    for (;;) {
        pollfd fds[2] = {{FSignalFd, POLLIN, 0}, {FStopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if (fds[0].revents & POLLIN) {
            eventfd_t count = 0;
            // Without this read the descriptor would stay readable, and poll would return at once
            // over and over.
            eventfd_read(FSignalFd, &count);
            if (FOnSignal) FOnSignal();
        }
    }
}
