// A signal wakes whoever waits for it at once, and the request stays for the loop to take.

#include "vcl/app/SignalWatch.h"
#include "vcl/app/SignalBridge.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

TEST(SignalWatch, EachSignalCallsItAndLeavesTheRequestToTheLoop) {
    TSignalBridge bridge;
    bridge.Install();
    bridge.TakeRequest(); // none left from before
    std::mutex lock;
    std::condition_variable called;
    int calls = 0;
    TSignalWatch watch([&] {
        std::lock_guard<std::mutex> guard(lock);
        ++calls;
        called.notify_all();
    });
    ASSERT_TRUE(watch.Running());
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const int before = calls;
        raise(signal);
        std::unique_lock<std::mutex> guard(lock);
        // Without the handler's wake-up it never comes.
        EXPECT_TRUE(
            called.wait_for(guard, std::chrono::seconds(5), [&] { return calls > before; }));
        guard.unlock();
        EXPECT_TRUE(bridge.TakeRequest());
    }
    bridge.Uninstall();
}
