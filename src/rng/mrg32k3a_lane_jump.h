// A jump of many states by one distance in exact integer arithmetic, written
// once for any number of lanes side by side (the `Lanes` types of
// mrg32k3a_lane_step.h): each component's state times its jump matrix, modulo
// its modulus. Entries and state values are below 2^32, so every product fits
// 64 bits; each is folded once (below 2^47), the three of a row add up below
// 2^49, and three more folds and a conditional subtraction leave the residue.
//
// Like mrg32k3a_lane_fill.h, a kernel's source file includes this header inside
// the region compiled for its instruction set: it holds templates only.
#ifndef VELMORA_RNG_MRG32K3A_LANE_JUMP_H
#define VELMORA_RNG_MRG32K3A_LANE_JUMP_H

#include <cstdint>

#include "rng/mrg32k3a_lane_step.h"
#include "rng/mrg32k3a_lanes.h"

namespace mrg32k3a {

// v modulo m (m1 or m2) for any 64-bit v: three folds leave less than 2 m.
template <class Lanes>
inline typename Lanes::Int Reduce(typename Lanes::Int v, typename Lanes::Int m) {
    for (int i = 0; i < 3; ++i) v = FoldHighHalf<Lanes>(v, m);
    return Lanes::SubtractIfAtLeast(v, m);
}

// s = A s modulo m, lane by lane.
template <class Lanes>
inline void JumpState(const typename Lanes::Int (&A)[3][3], typename Lanes::Int (&s)[3],
                      typename Lanes::Int m) {
    using Int = typename Lanes::Int;
    Int x[3];
    for (int i = 0; i < 3; ++i) {
        Int sum = FoldHighHalf<Lanes>(Lanes::Mul32(A[i][0], s[0]), m);
        for (int j = 1; j < 3; ++j) {
            sum = Lanes::Add(sum, FoldHighHalf<Lanes>(Lanes::Mul32(A[i][j], s[j]), m));
        }
        x[i] = Reduce<Lanes>(sum, m);
    }
    for (int i = 0; i < 3; ++i) s[i] = x[i];
}

// Every lane of `states` jumped by `jump`.
template <class Lanes>
void JumpLaneGroups(const LaneJump& jump, LaneStates& states) {
    using Int = typename Lanes::Int;
    constexpr int kWidth = Lanes::kWidth;
    static_assert(kLanes % kWidth == 0, "vectors must cover the lanes");
    for (int c = 0; c < 2; ++c) {
        const std::uint64_t(&matrix)[3][3] = c == 0 ? jump.a1 : jump.a2;
        const Int m = Lanes::Splat(c == 0 ? kM1 : kM2);
        Int A[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) A[i][j] = Lanes::Splat(matrix[i][j]);
        for (int first = 0; first < kLanes; first += kWidth) {
            Int s[3];
            for (int i = 0; i < 3; ++i) s[i] = Lanes::Load(&states[3 * c + i][first]);
            JumpState<Lanes>(A, s, m);
            for (int i = 0; i < 3; ++i) Lanes::Store(&states[3 * c + i][first], s[i]);
        }
    }
}

}  // namespace mrg32k3a

#endif
