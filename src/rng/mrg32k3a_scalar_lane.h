// The integer MRG32k3a arithmetic on a single lane: single draws, the tail of a
// block after its lanes, the portable kernel where doubles are evaluated in a
// wider format, and the exact jumps that start the lanes of a block.
#ifndef VELMORA_RNG_MRG32K3A_SCALAR_LANE_H
#define VELMORA_RNG_MRG32K3A_SCALAR_LANE_H

#include <cstdint>

#include "rng/mrg32k3a_arithmetic.h"
#include "rng/mrg32k3a_lane_jump.h"
#include "rng/mrg32k3a_lane_step.h"

namespace mrg32k3a {

static_assert(kM1 == m1 && kM2 == m2 && kNorm == norm, "one generator, one set of constants");
static_assert(kA12 == a12 && kA13n == a13n && kA21 == a21 && kA23n == a23n,
              "one generator, one set of constants");

// The operations Step and FillLaneGroups need, on one 64-bit lane.
struct ScalarLane {
    using Int = std::uint64_t;
    using Real = double;
    static constexpr int kWidth = 1;

    static Int Splat(std::uint64_t v) { return v; }
    static Real SplatReal(double v) { return v; }
    static Int Load(const std::uint64_t* p) { return *p; }
    static void Store(std::uint64_t* p, Int v) { *p = v; }
    static Int Add(Int a, Int b) { return a + b; }
    static Int Sub(Int a, Int b) { return a - b; }
    static Int Mul32(Int a, Int b) { return (a & 0xffffffffu) * (b & 0xffffffffu); }
    static Int High32(Int v) { return v >> 32; }
    // v - m when v >= m; v below 2 m.
    static Int SubtractIfAtLeast(Int v, Int m) { return v >= m ? v - m : v; }
    // d + m when d, read as a signed value, is not above 0.
    static Int AddIfNotPositive(Int d, Int m) {
        return static_cast<std::int64_t>(d) <= 0 ? d + m : d;
    }
    // Exact for values below 2^52.
    static Real ToReal(Int v) { return static_cast<double>(static_cast<std::int64_t>(v)); }
    static Real Multiply(Real a, Real b) { return a * b; }
    static void StoreTile(const Real (&u)[1], double* out, std::uint64_t) { out[0] = u[0]; }
};

// One step of a state held as six integers in doubles (below 2^32); returns
// the uniform. Only the values the step reads are converted.
inline double StepState(double state[6]) {
    std::uint64_t x0 = static_cast<std::uint64_t>(static_cast<std::int64_t>(state[0]));
    std::uint64_t x1 = static_cast<std::uint64_t>(static_cast<std::int64_t>(state[1]));
    std::uint64_t y0 = static_cast<std::uint64_t>(static_cast<std::int64_t>(state[3]));
    std::uint64_t y2 = static_cast<std::uint64_t>(static_cast<std::int64_t>(state[5]));
    std::uint64_t x2 = 0, y1 = 0;  // only shifted along, never read
    const double u = Step<ScalarLane>(x0, x1, x2, y0, y1, y2);
    state[0] = state[1];
    state[1] = state[2];
    state[2] = static_cast<double>(x2);
    state[3] = state[4];
    state[4] = state[5];
    state[5] = static_cast<double>(y2);
    return u;
}

// v modulo m (m1 or m2) for any 64-bit v.
inline std::uint64_t ReduceModulo(std::uint64_t v, std::uint64_t m) {
    return Reduce<ScalarLane>(v, m);
}

// v = A s modulo m, exactly, for entries and values below 2^32 (v may be s).
inline void JumpComponent(const std::uint64_t (&A)[3][3], const std::uint64_t s[3],
                          std::uint64_t v[3], std::uint64_t m) {
    std::uint64_t x[3] = {s[0], s[1], s[2]};
    JumpState<ScalarLane>(A, x, m);
    for (int i = 0; i < 3; ++i) v[i] = x[i];
}

}  // namespace mrg32k3a

#endif
