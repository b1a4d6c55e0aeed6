#pragma once
// Wakes the message loop the moment SIGTERM or SIGINT comes. SDL's wait cannot wait on a
// descriptor, so a thread of its own waits on one the signal bridge writes and calls OnSignal,
// which posts something the loop is waiting for; the request itself is still taken by the loop.

#include <functional>
#include <thread>

class TSignalWatch {
public:
    // onSignal runs on the watch's thread, once for every wake-up.
    explicit TSignalWatch(std::function<void()> onSignal);
    // Stops and joins the thread.
    ~TSignalWatch();
    TSignalWatch(const TSignalWatch&) = delete;
    TSignalWatch& operator=(const TSignalWatch&) = delete;

    // False when no thread could be started (the loop's own timeout still finds the request).
    bool Running() const { return FThread.joinable(); }

private:
    void Watch();
    std::function<void()> FOnSignal;
    int FSignalFd = -1; // claimed from the signal bridge
    int FStopFd = -1;
    std::thread FThread;
};
