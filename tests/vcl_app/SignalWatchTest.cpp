// A signal wakes whoever waits for it at once, every waiter, and the request stays for the
// loop to take.

#include "vcl/app/SignalWatch.h"
#include "vcl/app/SignalBridge.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

TEST(SignalWatch, EachSignalCallsEveryWatchAndLeavesTheRequestToTheLoop) {
    TSignalBridge bridge;
    bridge.Install();
    bridge.TakeRequest(); // none left from before
    std::mutex lock;
    std::condition_variable called;
    int calls[2] = {0, 0};
    // Two at once (a second application object, say): neither takes the other's wake-up.
    std::unique_ptr<TSignalWatch> watches[2];
    for (int i = 0; i < 2; ++i) {
        watches[i] = std::make_unique<TSignalWatch>([&, i] {
            std::lock_guard<std::mutex> guard(lock);
            ++calls[i];
            called.notify_all();
        });
        ASSERT_TRUE(watches[i]->Running());
    }
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const int before[2] = {calls[0], calls[1]};
        raise(signal);
        std::unique_lock<std::mutex> guard(lock);
        // Without the handler's wake-up it never comes.
        EXPECT_TRUE(called.wait_for(guard, std::chrono::seconds(5),
                                    [&] { return calls[0] > before[0] && calls[1] > before[1]; }))
            << calls[0] - before[0] << " and " << calls[1] - before[1] << " calls";
        guard.unlock();
        EXPECT_TRUE(bridge.TakeRequest());
    }
    bridge.Uninstall();
}
