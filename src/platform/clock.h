// Wall clock for the [TIMING] lines of the drivers.
#ifndef VELMORA_PLATFORM_CLOCK_H
#define VELMORA_PLATFORM_CLOCK_H

#include <cstdint>

namespace platform {

// Nanoseconds of a monotonic clock; only differences are meaningful.
std::int64_t NowNanoseconds();

// Whole milliseconds between two NowNanoseconds() readings (truncated).
inline long long ElapsedMilliseconds(std::int64_t start, std::int64_t end) {
    return static_cast<long long>((end - start) / 1000000);
}

}  // namespace platform

#endif
