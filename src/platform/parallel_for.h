// Work items 0 .. count - 1 taken in turn from one counter by a few threads, the
// calling thread one of them: for work on memory only (no host call) that
// splits into independent items.
#ifndef VELMORA_PLATFORM_PARALLEL_FOR_H
#define VELMORA_PLATFORM_PARALLEL_FOR_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

// Runs job(i) for every item on at most `threads` threads (fewer when the
// system gives no more; then those there are take every item). `job` must not
// throw: a failure is the job's to record and the caller's to raise after.
template <typename Job>
void ParallelFor(std::size_t count, int threads, const Job& job) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) job(i);
    };
    const std::size_t wanted = std::min(count, static_cast<std::size_t>(std::max(threads, 1)));
    std::vector<std::thread> helpers;
    try {
        while (helpers.size() + 1 < wanted) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than wanted.
    }
    work();
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace platform

#endif
