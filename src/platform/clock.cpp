/*
 * Reads the steady clock, which changes to the system time do not move.
 */
#include "platform/clock.h"

#include <chrono>

namespace platform {

std::int64_t NowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace platform
