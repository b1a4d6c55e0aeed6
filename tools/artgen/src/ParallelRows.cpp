/*
 * Worker threads draw row numbers from one shared atomic counter until it reaches `rows`, and the
 * call returns after they have been joined.
 */
#include "ParallelRows.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace artgen {

void ParallelRows(int rows, const std::function<void(int)>& work) {
    // hardware_concurrency may report 0, and at least one worker must run.
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < count; ++i)
        threads.emplace_back([&] {
            for (int row = next++; row < rows; row = next++) work(row);
        });
    for (auto& thread : threads) thread.join();
}

} // namespace artgen
