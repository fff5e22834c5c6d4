// Which lane kernels run here, and the calls of the chosen one.
#include "rng/mrg32k3a_lanes.h"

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

namespace {

// Asks the processor once; the compiler's check also asks the operating
// system whether it saves the vector registers the instructions use.
struct KernelSupport {
    // Both flags stay false in a build without vector kernels, which makes FastestLaneKernel fall
    // back to Portable.
    bool avx2 = false;
    bool avx512 = false;
    KernelSupport() {
#if defined(VELMORA_X86_LANE_KERNELS)
        // Needed before the checks below in case a static initialiser gets here ahead of the
        // runtime's own set-up.
        __builtin_cpu_init();
        avx2 = __builtin_cpu_supports("avx2");
        // Both subsets are required: a processor with avx512f alone does not qualify and gets Avx2
        // if it has that.
        avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
#endif
    }
};

const KernelSupport& Support() {
    // Filled in on the first call, even when several threads make it at once, and only read
    // afterwards.
    static const KernelSupport support;
    return support;
}

}  // namespace

bool LaneKernelRuns(LaneKernel kernel) {
    switch (kernel) {
        case LaneKernel::Avx2:
            return Support().avx2;
        case LaneKernel::Avx512:
            return Support().avx512;
        default:
            return true;
    }
}

LaneKernel FastestLaneKernel() {
    // Widest first, since a processor may support both.
    if (Support().avx512) return LaneKernel::Avx512;
    if (Support().avx2) return LaneKernel::Avx2;
    return LaneKernel::Portable;
}

// Chooses once per fill, outside the stepping loops. Support is not checked here: callers ask
// LaneKernelRuns or take FastestLaneKernel.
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

void JumpLanes(LaneKernel kernel, const LaneJump& jump, LaneStates& states) {
    switch (kernel) {
#if defined(VELMORA_X86_LANE_KERNELS)
        case LaneKernel::Avx2:
            JumpLanesAvx2(jump, states);
            return;
        case LaneKernel::Avx512:
            JumpLanesAvx512(jump, states);
            return;
#endif
        // Also takes the vector kernels' values when the build leaves their cases out.
        default:
            JumpLanesPortable(jump, states);
            return;
    }
}

}  // namespace mrg32k3a
