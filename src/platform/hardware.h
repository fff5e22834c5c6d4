// Number of concurrently runnable hardware threads.
#ifndef VELMORA_PLATFORM_HARDWARE_H
#define VELMORA_PLATFORM_HARDWARE_H

namespace platform {

// What the platform reports; a report of 0 counts as 1.
int HardwareThreads();

}  // namespace platform

#endif
