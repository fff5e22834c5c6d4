#include "engine/age_scan.h"

#include "engine/age_scan_kernels.h"

namespace age_scan {

int PassingAges(const double* cell, const double* u, int count) {
#if defined(VELMORA_X86_LANE_KERNELS)
    // The processor is asked once, by the check the block refills use.
    static const bool avx2 = mrg32k3a::LaneKernelRuns(mrg32k3a::LaneKernel::Avx2);
    if (avx2) return PassingAgesAvx2(cell, u, count);
#endif
    return PassingQuads<1>(cell, u, count);
}

}  // namespace age_scan
