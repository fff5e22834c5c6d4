// The comparisons of the age searches over contiguous cells for instruction
// sets beyond the baseline, one source file each, compiled for that set alone:
// each gives the number of leading ages of `count` whose cells neither hold
// their uniform nor lack data, as age_scan::PassingQuads does, and leaves the
// rest to the caller. age_scan.cpp calls the widest the processor runs.
#ifndef VELMORA_ENGINE_AGE_SCAN_KERNELS_H
#define VELMORA_ENGINE_AGE_SCAN_KERNELS_H

// VELMORA_X86_LANE_KERNELS: where the build carries vector kernels.
#include "rng/mrg32k3a_lanes.h"

namespace age_scan {

#if defined(VELMORA_X86_LANE_KERNELS)
int PassingAgesAvx2(const double* cell, const double* u, int count);
#endif

}  // namespace age_scan

#endif
