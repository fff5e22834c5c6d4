/*
 * Seeds the state array and regenerates it in place, one block of kN words at a time;
 * genrand_int32 calls Regenerate when the block is used up.
 */
#include "rng/mersenne_twister.h"

namespace {

constexpr std::uint32_t kMatrixA = 0x9908b0dfu;
constexpr std::uint32_t kUpperMask = 0x80000000u;
constexpr std::uint32_t kLowerMask = 0x7fffffffu;

inline std::uint32_t Twist(std::uint32_t current, std::uint32_t next, std::uint32_t partner) {
    const std::uint32_t y = (current & kUpperMask) | (next & kLowerMask);
    return partner ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
}

}  // namespace

void MersenneTwister::init_genrand(std::uint32_t s) {
    state[0] = s;
    for (int i = 1; i < kN; ++i) {
        state[i] =
            1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    }
    // Marks the block as used up, so the first draw regenerates before handing out a word.
    index = kN;
}

// Words from kN - kM on take partners already regenerated in this pass.
void MersenneTwister::Regenerate() {
    int k = 0;
    for (; k < kN - kM; ++k) state[k] = Twist(state[k], state[k + 1], state[k + kM]);
    for (; k < kN - 1; ++k) state[k] = Twist(state[k], state[k + 1], state[k + kM - kN]);
    // The last word wraps round: its successor is state[0], already renewed in this pass.
    state[kN - 1] = Twist(state[kN - 1], state[0], state[kM - 1]);
    index = 0;
}
