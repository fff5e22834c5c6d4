/*
 * Reports the hardware thread count, never less than 1.
 */
#include "platform/hardware.h"

#include <thread>

namespace platform {

int HardwareThreads() {
    unsigned int count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(count);
}

}  // namespace platform
