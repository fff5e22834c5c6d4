/*
 * Combines a host probe, asked on the main thread, with an atomic flag that carries its answer to
 * workers.
 */
#include "platform/interrupt.h"

#include <atomic>

#include "platform/console.h"

namespace platform {
namespace {

std::atomic<InterruptProbe> gProbe{nullptr};
std::atomic<bool> gSeen{false};

}  // namespace

void InstallInterruptProbe(InterruptProbe probe) { gProbe.store(probe); }

void ClearInterrupt() { gSeen.store(false); }

bool InterruptRequested() {
    // Checked first because the probe reports a stop just once.
    if (gSeen.load(std::memory_order_relaxed)) return true;
    if (!IsMainThread()) return false;
    const InterruptProbe probe = gProbe.load();
    if (probe == nullptr || !probe()) return false;
    gSeen.store(true);
    return true;
}

bool InterruptSeen() { return gSeen.load(); }

}  // namespace platform
