// Reference counting of the shared table record.
#include "engine/smoking_simulator.h"

void VovazarEvizudadeSharedData::retain() { giRefCount.fetch_add(1, std::memory_order_relaxed); }

void VovazarEvizudadeSharedData::release() {
    // fetch_sub returns the previous value: the caller that takes it from 1 to 0
    // is the last holder.
    if (giRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        DeleteArrays();
        delete this;
    }
}
