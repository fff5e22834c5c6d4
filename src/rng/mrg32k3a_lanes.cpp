// Which block-refill kernels run here, and the call of the chosen one.
#include "rng/mrg32k3a_lanes.h"

#include <stdexcept>

namespace mrg32k3a {

const char* LaneKernelName(LaneKernel kernel) {
    switch (kernel) {
        case LaneKernel::Avx2:
            return "avx2";
        case LaneKernel::Avx512:
            return "avx512";
        default:
            return "portable";
    }
}

bool LaneKernelRuns(LaneKernel kernel) {
    switch (kernel) {
        case LaneKernel::Portable:
            return true;
#if defined(VELMORA_X86_LANE_KERNELS)
        // The compiler's check also asks the operating system whether it saves
        // the vector registers the instructions use.
        case LaneKernel::Avx2:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2");
        case LaneKernel::Avx512:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
#endif
        default:
            return false;
    }
}

LaneKernel FastestLaneKernel() {
    static const LaneKernel fastest = [] {
        for (LaneKernel kernel : {LaneKernel::Avx512, LaneKernel::Avx2}) {
            if (LaneKernelRuns(kernel)) return kernel;
        }
        return LaneKernel::Portable;
    }();
    return fastest;
}

void FillLanes(LaneKernel kernel, LaneStates& states, std::uint64_t length, double* out) {
    switch (kernel) {
#if defined(VELMORA_X86_LANE_KERNELS)
        case LaneKernel::Avx2:
            FillLanesAvx2(states, length, out);
            return;
        case LaneKernel::Avx512:
            FillLanesAvx512(states, length, out);
            return;
#endif
        default:
            FillLanesPortable(states, length, out);
            return;
    }
}

}  // namespace mrg32k3a
