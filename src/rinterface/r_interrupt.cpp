#include "rinterface/r_interrupt.h"

#include <Rcpp.h>

#include "platform/interrupt.h"

namespace {

void CheckUserInterrupt(void*) { R_CheckUserInterrupt(); }

// R_ToplevelExec returns FALSE when the check jumped, that is on an interrupt.
bool RInterruptPending() { return R_ToplevelExec(&CheckUserInterrupt, nullptr) == FALSE; }

}  // namespace

ScopedRInterruptProbe::ScopedRInterruptProbe() {
    platform::InstallInterruptProbe(&RInterruptPending);
}

ScopedRInterruptProbe::~ScopedRInterruptProbe() { platform::InstallInterruptProbe(nullptr); }
