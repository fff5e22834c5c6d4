// Block refills in side-by-side lanes: kLanes runs of MRG32k3a streams (parts
// of one stream, each starting at a jumped-ahead state, or streams of their
// own), advanced together by a kernel for the processor's widest vector
// instructions, and the jumps of all lanes at once. Every kernel computes
// exactly the integer arithmetic of mrg32k3a_lane_step.h and
// mrg32k3a_lane_jump.h, so all give the same numbers.
//
// One build carries every kernel its compiler can target; the kernel is chosen
// at run time from what the processor supports, and the portable one runs
// everywhere.
#ifndef VELMORA_RNG_MRG32K3A_LANES_H
#define VELMORA_RNG_MRG32K3A_LANES_H

#include <cstdint>

// The vector kernels need the GCC or Clang target attributes. GCC on Windows
// does not keep the stack aligned for spilled 256- and 512-bit registers, so
// there only the portable kernel is built.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    !(defined(_WIN32) && !defined(__clang__))
#define VELMORA_X86_LANE_KERNELS 1
#endif

namespace mrg32k3a {

inline constexpr int kLanes = 32;
// Lane lengths are multiples of this, so the widest kernel writes whole tiles.
inline constexpr std::uint64_t kLaneTile = 8;

// Element i (x0, x1, x2, y0, y1, y2) of lane j at [i][j].
using LaneStates = std::uint64_t[6][kLanes];

// A distance of steps as the one-step matrices of both components raised to
// it, modulo their moduli (entries below 2^32).
struct LaneJump {
    std::uint64_t a1[3][3];
    std::uint64_t a2[3][3];
};

enum class LaneKernel { Portable, Avx2, Avx512 };

// Every kernel, for tests and benchmarks that try them all.
inline constexpr LaneKernel kAllLaneKernels[] = {LaneKernel::Portable, LaneKernel::Avx2,
                                                 LaneKernel::Avx512};

// "portable", "avx2" or "avx512".
const char* LaneKernelName(LaneKernel kernel);

// True when this build carries the kernel and this processor can run it.
bool LaneKernelRuns(LaneKernel kernel);

// The fastest kernel that runs here (decided once per process).
LaneKernel FastestLaneKernel();

// Lane j starts at states[.][j] and draws out[j * length + n] for n below
// `length` (a multiple of kLaneTile); states end where each lane stopped. The
// kernel must run here.
void FillLanes(LaneKernel kernel, LaneStates& states, std::uint64_t length, double* out);

// Every lane's state moved on by `jump`, exactly. The kernel must run here.
void JumpLanes(LaneKernel kernel, const LaneJump& jump, LaneStates& states);

// The kernels, one per source file.
void FillLanesPortable(LaneStates& states, std::uint64_t length, double* out);
void JumpLanesPortable(const LaneJump& jump, LaneStates& states);
#if defined(VELMORA_X86_LANE_KERNELS)
void FillLanesAvx2(LaneStates& states, std::uint64_t length, double* out);
void JumpLanesAvx2(const LaneJump& jump, LaneStates& states);
void FillLanesAvx512(LaneStates& states, std::uint64_t length, double* out);
void JumpLanesAvx512(const LaneJump& jump, LaneStates& states);
#endif

}  // namespace mrg32k3a

#endif
