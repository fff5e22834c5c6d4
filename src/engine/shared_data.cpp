// Reference counting of the shared table record.
#include "engine/smoking_simulator.h"

namespace {

void FreeArrays(VovazarEvizudadeSharedData* data) {
    delete[] data->gdInitProbs;
    delete[] data->gdCessProbs;
    delete[] data->gdMortProbs;
    delete[] data->gdIntensityProbs;
    delete[] data->gdCPDProbs;
    delete[] data->gwYOBCohortStartYrs;
    delete[] data->gwYOBCohortEndYrs;
}

}  // namespace

void VovazarEvizudadeSharedData::release() {
    // fetch_sub returns the previous value: the caller that takes it from 1 to 0
    // is the last holder.
    if (giRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        FreeArrays(this);
        delete this;
    }
}
