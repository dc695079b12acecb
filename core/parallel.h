#pragma once
// A parallel loop over independent items: each worker has its own state, the items are taken
// in turn from a shared counter, and every result lands in the item's own slot, so the answer
// does not depend on the number of workers.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace orvane {

/// Workers to use for jobs (0: one per core, at least 1).
inline int32_t WorkerCount(int32_t jobs) {
    if (jobs > 0)
        return jobs;
    return std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
}

/// Calls work(item, state) for item = 0 .. count - 1 on `workers` threads, each with its own
/// State made by makeState. Stops taking items once cancel is set; done counts finished items.
/// With one worker everything runs on the calling thread.
template <typename State>
void ParallelFor(int64_t count, int32_t workers,
                 const std::function<std::unique_ptr<State>()>& makeState,
                 const std::function<void(int64_t item, State& state)>& work,
                 const std::atomic<bool>* cancel = nullptr, std::atomic<int64_t>* done = nullptr) {
    std::atomic<int64_t> next{0};
    auto run = [&] {
        std::unique_ptr<State> state = makeState();
        while (!(cancel && cancel->load(std::memory_order_relaxed))) {
            const int64_t item = next.fetch_add(1, std::memory_order_relaxed);
            if (item >= count)
                break;
            work(item, *state);
            if (done)
                done->fetch_add(1, std::memory_order_relaxed);
        }
    };
    workers = static_cast<int32_t>(std::clamp<int64_t>(workers, 1, std::max<int64_t>(count, 1)));
    std::vector<std::thread> threads;
    for (int32_t w = 1; w < workers; ++w)
        threads.emplace_back(run);
    run();
    for (std::thread& t : threads)
        t.join();
}

}  // namespace orvane
