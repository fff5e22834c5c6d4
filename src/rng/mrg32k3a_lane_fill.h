// The body of every block-refill kernel: the lanes advance in groups of kGroup
// vectors of Lanes::kWidth lanes each (independent groups keep the processor
// busy while one step waits on the last), kWidth steps at a time; each vector's
// kWidth x kWidth tile of uniforms is written transposed, as kWidth consecutive
// values of each of its lanes.
//
// Included by each kernel's source file inside the region compiled for its
// instruction set, with `Lanes` a type local to that file: it holds templates
// only, so nothing compiled for one instruction set is shared with another.
// (The kernel files include mrg32k3a_lanes.h, which declares functions, before
// that region.)
#ifndef VELMORA_RNG_MRG32K3A_LANE_FILL_H
#define VELMORA_RNG_MRG32K3A_LANE_FILL_H

#include <cstdint>

#include "rng/mrg32k3a_lane_step.h"
#include "rng/mrg32k3a_lanes.h"

namespace mrg32k3a {

template <class Lanes, int kGroup>
void FillLaneGroups(LaneStates& states, std::uint64_t length, double* out) {
    using Int = typename Lanes::Int;
    using Real = typename Lanes::Real;
    constexpr int kWidth = Lanes::kWidth;
    static_assert(kLanes % (kGroup * kWidth) == 0, "groups must cover the lanes");
    static_assert(kLaneTile % kWidth == 0, "lane lengths must hold whole tiles");

    for (int first = 0; first < kLanes; first += kGroup * kWidth) {
        Int s[6][kGroup];
        for (int i = 0; i < 6; ++i)
            for (int v = 0; v < kGroup; ++v) s[i][v] = Lanes::Load(&states[i][first + v * kWidth]);

        for (std::uint64_t n = 0; n < length; n += kWidth) {
            Real u[kGroup][kWidth];
#pragma GCC unroll 8
            for (int k = 0; k < kWidth; ++k) {
#pragma GCC unroll 4
                for (int v = 0; v < kGroup; ++v) {
                    u[v][k] = Step<Lanes>(s[0][v], s[1][v], s[2][v], s[3][v], s[4][v], s[5][v]);
                }
            }
            for (int v = 0; v < kGroup; ++v) {
                Lanes::StoreTile(u[v], out + (first + v * kWidth) * length + n, length);
            }
        }

        for (int i = 0; i < 6; ++i)
            for (int v = 0; v < kGroup; ++v) Lanes::Store(&states[i][first + v * kWidth], s[i][v]);
    }
}

}  // namespace mrg32k3a

#endif
