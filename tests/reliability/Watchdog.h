#pragma once
// A deadline for one piece of a test: a thread that waits until the guard goes out of scope
// or the time is up, and then ends the whole process with a message naming what hung. A
// hang thus fails the test with a reason instead of holding the run until CTest's timeout.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class TWatchdog {
public:
    // Returns once the watch waits: a test that forks next must not fork while the new thread
    // is still starting, since a child then inherits whatever lock that thread held (the
    // sanitizer's allocator's, say) and hangs on its first allocation.
    TWatchdog(std::string what, std::chrono::seconds limit)
        : FWhat(std::move(what)), FThread([this, limit] { Watch(limit); }) {
        std::unique_lock lock(FMutex);
        FStarted.wait(lock, [this] { return FWatching; });
    }
    ~TWatchdog() {
        {
            std::lock_guard lock(FMutex);
            FDone = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;

    // Generous limits stretched further under the sanitizers, which run several times slower.
    static std::chrono::seconds Scaled(std::chrono::seconds limit) {
#if defined(__SANITIZE_ADDRESS__)
        return limit * 5;
#else
        return limit;
#endif
    }

private:
    void Watch(std::chrono::seconds limit) {
        std::unique_lock lock(FMutex);
        FWatching = true;
        FStarted.notify_all();
        // Waiting gives the mutex back: the constructor goes on only once this thread waits.
        if (FWake.wait_for(lock, limit, [this] { return FDone; })) return;
        std::fprintf(stderr, "\nWATCHDOG: %s did not end within %lld s: a hang\n", FWhat.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::abort();
    }

    std::string FWhat;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FStarted;
    bool FWatching = false;
    bool FDone = false;
    std::thread FThread; // last: it starts once everything above exists
};
