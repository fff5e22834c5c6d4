// The block-refill kernel in portable C++, for processors without the wide
// integer multiplications of the vector kernels: the lanes advance two at a
// time in the compiler's generic vectors of two doubles (SSE2 on x86-64, NEON
// on ARM, plain doubles elsewhere).
//
// The residues are exact here too. For |p| < 2^53 (p = a12 x1 - a13n x0 or
// a21 y2 - a23n y0 with values below 2^32, an exact double), c = p * (1 / m)
// is within |p / m| 2^-52 < 2^-31 of p / m, and adding and subtracting
// 1.5 * 2^52 rounds it to the nearest integer q. So |p / m - q| < 0.5 + 2^-31,
// r = p - q m lies strictly between -m and m, and every product and difference
// in it is an exact integer below 2^53; adding m to a negative r leaves the
// residue in [0, m), the value of the integer arithmetic. (A fused
// multiply-add anywhere here would keep these bounds.) The rounding step needs
// doubles evaluated in double precision; where the compiler evaluates them in
// a wider format the lanes take the integer arithmetic instead.
#include <cfloat>
#include <cstdint>

#include "rng/mrg32k3a_lane_jump.h"
#include "rng/mrg32k3a_lanes.h"
#include "rng/mrg32k3a_scalar_lane.h"

namespace mrg32k3a {

// The jumps need 64-bit products of 32-bit values, which the vectors of doubles
// do not hold: they take the integer arithmetic lane by lane.
void JumpLanesPortable(const LaneJump& jump, LaneStates& states) {
    JumpLaneGroups<ScalarLane>(jump, states);
}

}  // namespace mrg32k3a

#if FLT_EVAL_METHOD == 0

#include "rng/mrg32k3a_lane_step.h"

namespace mrg32k3a {
namespace {

using Pair = double __attribute__((vector_size(16)));
using PairBits = std::int64_t __attribute__((vector_size(16)));
constexpr int kPairs = kLanes / 2;

constexpr double kRoundingShift = 6755399441055744.0;  // 1.5 * 2^52

// `value` where `condition` holds (all bits set), else 0.0, lane by lane.
Pair ValueIf(PairBits condition, double value) {
    const Pair values = {value, value};
    return reinterpret_cast<Pair>(condition & reinterpret_cast<PairBits>(values));
}

// p modulo m for integers |p| < 2^53, exactly.
Pair Residue(Pair p, double m, double reciprocal) {
    const Pair q = (p * reciprocal + kRoundingShift) - kRoundingShift;
    const Pair r = p - q * m;
    return r + ValueIf(r < 0.0, m);
}

}  // namespace

void FillLanesPortable(LaneStates& states, std::uint64_t length, double* out) {
    constexpr double m1 = static_cast<double>(kM1);
    constexpr double m2 = static_cast<double>(kM2);
    constexpr double a12 = static_cast<double>(kA12);
    constexpr double a13n = static_cast<double>(kA13n);
    constexpr double a21 = static_cast<double>(kA21);
    constexpr double a23n = static_cast<double>(kA23n);

    Pair s[6][kPairs];
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < kPairs; ++k) {
            s[i][k] = Pair{static_cast<double>(states[i][2 * k]),
                           static_cast<double>(states[i][2 * k + 1])};
        }
    }
    for (std::uint64_t n = 0; n < length; ++n) {
        for (int k = 0; k < kPairs; ++k) {
            const Pair p1 = Residue(a12 * s[1][k] - a13n * s[0][k], m1, 1.0 / m1);
            s[0][k] = s[1][k];
            s[1][k] = s[2][k];
            s[2][k] = p1;
            const Pair p2 = Residue(a21 * s[5][k] - a23n * s[3][k], m2, 1.0 / m2);
            s[3][k] = s[4][k];
            s[4][k] = s[5][k];
            s[5][k] = p2;
            const Pair u = (p1 - p2 + ValueIf(p1 <= p2, m1)) * kNorm;
            out[2 * k * length + n] = u[0];
            out[(2 * k + 1) * length + n] = u[1];
        }
    }
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < kPairs; ++k) {
            states[i][2 * k] = static_cast<std::uint64_t>(s[i][k][0]);
            states[i][2 * k + 1] = static_cast<std::uint64_t>(s[i][k][1]);
        }
    }
}

}  // namespace mrg32k3a

#else

#include "rng/mrg32k3a_lane_fill.h"

namespace mrg32k3a {

void FillLanesPortable(LaneStates& states, std::uint64_t length, double* out) {
    FillLaneGroups<ScalarLane, 4>(states, length, out);
}

}  // namespace mrg32k3a

#endif
