// The block-refill kernel for AVX-512 (foundation and doubleword/quadword
// instructions): eight 64-bit lanes per vector, four vectors side by side. Only
// this file's functions use AVX-512; they run only where the processor reports
// it (mrg32k3a_lanes.cpp).
#include "rng/mrg32k3a_lanes.h"

#if defined(VELMORA_X86_LANE_KERNELS)

#include <immintrin.h>

#include <cstdint>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
// At -O2 (R's default) GCC keeps part of the lane states on the stack between
// steps; its -O3 unrolling keeps them in registers: about a fifth faster.
#pragma GCC optimize("O3")
#endif

#include "rng/mrg32k3a_lane_fill.h"
#include "rng/mrg32k3a_lane_jump.h"

namespace mrg32k3a {
namespace {

struct Avx512Lanes {
    using Int = __m512i;
    using Real = __m512d;
    static constexpr int kWidth = 8;
    // The zero-masked forms with every lane selected compile to the plain
    // instructions; some compilers' headers make the plain forms of these
    // intrinsics raise a false uninitialised-value warning.
    static constexpr __mmask8 kAll = 0xff;

    static Int Splat(std::uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
    static Real SplatReal(double v) { return _mm512_set1_pd(v); }
    static Int Load(const std::uint64_t* p) { return _mm512_loadu_si512(p); }
    static void Store(std::uint64_t* p, Int v) { _mm512_storeu_si512(p, v); }
    static Int Add(Int a, Int b) { return _mm512_add_epi64(a, b); }
    static Int Sub(Int a, Int b) { return _mm512_sub_epi64(a, b); }
    static Int Mul32(Int a, Int b) { return _mm512_maskz_mul_epu32(kAll, a, b); }
    static Int High32(Int v) { return _mm512_maskz_srli_epi64(kAll, v, 32); }
    // Below m, v - m wraps above every value v can take.
    static Int SubtractIfAtLeast(Int v, Int m) {
        return _mm512_maskz_min_epu64(kAll, v, _mm512_sub_epi64(v, m));
    }
    static Int AddIfNotPositive(Int d, Int m) {
        const __mmask8 notPositive = _mm512_cmple_epi64_mask(d, _mm512_setzero_si512());
        return _mm512_mask_add_epi64(d, notPositive, d, m);
    }
    static Real ToReal(Int v) { return _mm512_cvtepi64_pd(v); }
    static Real Multiply(Real a, Real b) { return _mm512_mul_pd(a, b); }
    // u[k] holds step k of eight lanes; lane j's eight values go to out + j * stride.
    static void StoreTile(const Real (&u)[8], double* out, std::uint64_t stride) {
        // Pairs: t[2p] holds lanes 0, 2, 4, 6 and t[2p+1] lanes 1, 3, 5, 7 of steps 2p, 2p+1.
        Real t[8], s[8];
        for (int p = 0; p < 4; ++p) {
            t[2 * p] = _mm512_maskz_unpacklo_pd(kAll, u[2 * p], u[2 * p + 1]);
            t[2 * p + 1] = _mm512_maskz_unpackhi_pd(kAll, u[2 * p], u[2 * p + 1]);
        }
        // Quads: s[0..3] for steps 0-3, s[4..7] for steps 4-7; s[q] and s[q+4] hold
        // lanes {0, 4}, {2, 6}, {1, 5}, {3, 7} for q = 0, 1, 2, 3.
        for (int h = 0; h < 2; ++h) {
            s[4 * h] = _mm512_maskz_shuffle_f64x2(kAll, t[4 * h], t[4 * h + 2], 0x88);
            s[4 * h + 1] = _mm512_maskz_shuffle_f64x2(kAll, t[4 * h], t[4 * h + 2], 0xdd);
            s[4 * h + 2] = _mm512_maskz_shuffle_f64x2(kAll, t[4 * h + 1], t[4 * h + 3], 0x88);
            s[4 * h + 3] = _mm512_maskz_shuffle_f64x2(kAll, t[4 * h + 1], t[4 * h + 3], 0xdd);
        }
        constexpr int kLow[4] = {0, 2, 1, 3};  // lane taken from s[q] by 0x88; 0xdd gives lane + 4
        for (int q = 0; q < 4; ++q) {
            _mm512_storeu_pd(out + kLow[q] * stride,
                             _mm512_maskz_shuffle_f64x2(kAll, s[q], s[q + 4], 0x88));
            _mm512_storeu_pd(out + (kLow[q] + 4) * stride,
                             _mm512_maskz_shuffle_f64x2(kAll, s[q], s[q + 4], 0xdd));
        }
    }
};

}  // namespace

void FillLanesAvx512(LaneStates& states, std::uint64_t length, double* out) {
    FillLaneGroups<Avx512Lanes, 4>(states, length, out);
}

void JumpLanesAvx512(const LaneJump& jump, LaneStates& states) {
    JumpLaneGroups<Avx512Lanes>(jump, states);
}

}  // namespace mrg32k3a

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
