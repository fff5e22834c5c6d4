// The block-refill kernel for AVX2: four 64-bit lanes per vector, four vectors
// side by side. Only this file's functions use AVX2; they run only where the
// processor reports it (mrg32k3a_lanes.cpp).
#include "rng/mrg32k3a_lanes.h"

#if defined(VELMORA_X86_LANE_KERNELS)

#include <immintrin.h>

#include <cstdint>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
// At -O2 (R's default) GCC keeps part of the lane states on the stack between
// steps; its -O3 unrolling keeps them in registers: about a fifth faster.
#pragma GCC optimize("O3")
#endif

#include "rng/mrg32k3a_lane_fill.h"
#include "rng/mrg32k3a_lane_jump.h"

namespace mrg32k3a {
namespace {

struct Avx2Lanes {
    using Int = __m256i;
    using Real = __m256d;
    static constexpr int kWidth = 4;

    static Int Splat(std::uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
    static Real SplatReal(double v) { return _mm256_set1_pd(v); }
    static Int Load(const std::uint64_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static void Store(std::uint64_t* p, Int v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    static Int Add(Int a, Int b) { return _mm256_add_epi64(a, b); }
    static Int Sub(Int a, Int b) { return _mm256_sub_epi64(a, b); }
    static Int Mul32(Int a, Int b) { return _mm256_mul_epu32(a, b); }
    static Int High32(Int v) { return _mm256_srli_epi64(v, 32); }
    // Below m, v - m is negative: its sign bit picks v.
    static Int SubtractIfAtLeast(Int v, Int m) {
        const Int reduced = _mm256_sub_epi64(v, m);
        return _mm256_castpd_si256(_mm256_blendv_pd(
            _mm256_castsi256_pd(reduced), _mm256_castsi256_pd(v), _mm256_castsi256_pd(reduced)));
    }
    static Int AddIfNotPositive(Int d, Int m) {
        const Int positive = _mm256_cmpgt_epi64(d, _mm256_setzero_si256());
        return _mm256_add_epi64(d, _mm256_andnot_si256(positive, m));
    }
    // v below 2^52: its bits under the exponent of 2^52 give 2^52 + v exactly.
    static Real ToReal(Int v) {
        const Int twoTo52 = Splat(0x4330000000000000u);
        return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(v, twoTo52)),
                             _mm256_castsi256_pd(twoTo52));
    }
    static Real Multiply(Real a, Real b) { return _mm256_mul_pd(a, b); }
    // u[k] holds step k of four lanes; lane j's four values go to out + j * stride.
    static void StoreTile(const Real (&u)[4], double* out, std::uint64_t stride) {
        const Real t0 = _mm256_unpacklo_pd(u[0], u[1]);
        const Real t1 = _mm256_unpackhi_pd(u[0], u[1]);
        const Real t2 = _mm256_unpacklo_pd(u[2], u[3]);
        const Real t3 = _mm256_unpackhi_pd(u[2], u[3]);
        _mm256_storeu_pd(out, _mm256_permute2f128_pd(t0, t2, 0x20));
        _mm256_storeu_pd(out + stride, _mm256_permute2f128_pd(t1, t3, 0x20));
        _mm256_storeu_pd(out + 2 * stride, _mm256_permute2f128_pd(t0, t2, 0x31));
        _mm256_storeu_pd(out + 3 * stride, _mm256_permute2f128_pd(t1, t3, 0x31));
    }
};

}  // namespace

void FillLanesAvx2(LaneStates& states, std::uint64_t length, double* out) {
    FillLaneGroups<Avx2Lanes, 4>(states, length, out);
}

void JumpLanesAvx2(const LaneJump& jump, LaneStates& states) {
    JumpLaneGroups<Avx2Lanes>(jump, states);
}

}  // namespace mrg32k3a

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
