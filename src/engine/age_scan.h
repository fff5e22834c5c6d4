// The search of an age-by-age draw: one uniform per age tested, in order, until
// the age's cell holds the uniform (cell >= u: the event happens at that age) or
// has no data (cell < 0). When the uniforms are at hand in the stream's block,
// the cells are compared with them several ages at a time with vector
// comparisons where the processor has them (four with SSE2, eight with AVX2 for
// contiguous cells), and the ages after the stop are not drawn for; otherwise
// value by value.
// Either way the same draws are taken and the same comparisons decide.
#ifndef VELMORA_ENGINE_AGE_SCAN_H
#define VELMORA_ENGINE_AGE_SCAN_H

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rng/uniform_reader.h"

namespace age_scan {

struct Stop {
    int index;   // the age that stopped the search (count when none did)
    bool event;  // its cell held the uniform; otherwise it had no data
};

// The number of leading ages of `count` whose cells neither hold their uniform
// nor lack data, four at a time; the rest are left to the caller.
template <std::ptrdiff_t kStride>
inline int PassingQuads(const double* cell, const double* u, int count) {
    int i = 0;
#if defined(__SSE2__)
    // Ordered comparisons, false with a NaN, as the scalar ones.
    const __m128d zero = _mm_setzero_pd();
    for (; i + 4 <= count; i += 4) {
        const double* c = cell + i * kStride;
        const __m128d c01 =
            kStride == 1 ? _mm_loadu_pd(c) : _mm_loadh_pd(_mm_load_sd(c), c + kStride);
        const __m128d c23 = kStride == 1
                                ? _mm_loadu_pd(c + 2)
                                : _mm_loadh_pd(_mm_load_sd(c + 2 * kStride), c + 3 * kStride);
        const __m128d stop01 =
            _mm_or_pd(_mm_cmpge_pd(c01, _mm_loadu_pd(u + i)), _mm_cmplt_pd(c01, zero));
        const __m128d stop23 =
            _mm_or_pd(_mm_cmpge_pd(c23, _mm_loadu_pd(u + i + 2)), _mm_cmplt_pd(c23, zero));
        if (_mm_movemask_pd(_mm_or_pd(stop01, stop23)) != 0) break;
    }
#else
    (void)cell;
    (void)u;
    (void)count;
#endif
    return i;
}

// PassingQuads for contiguous cells, with the widest comparisons the processor
// runs (age_scan.cpp).
int PassingAges(const double* cell, const double* u, int count);

template <std::ptrdiff_t kStride>
inline int Passing(const double* cell, const double* u, int count) {
    return kStride == 1 ? PassingAges(cell, u, count) : PassingQuads<kStride>(cell, u, count);
}

// Tests `count` ages whose cells are `cell`, `cell + kStride`, ...
template <std::ptrdiff_t kStride>
inline Stop Scan(UniformReader& draws, const double* cell, int count) {
    if (const double* u = draws.Peek(count)) {
        for (int i = Passing<kStride>(cell, u, count); i < count; ++i) {
            const double c = cell[i * kStride];
            if (c >= u[i]) {
                draws.Take(i + 1);
                return {i, true};
            }
            if (c < 0) {
                draws.Take(i + 1);
                return {i, false};
            }
        }
        draws.Take(count);
        return {count, false};
    }
    for (int i = 0; i < count; ++i, cell += kStride) {
        const double u = draws.Next();
        if (*cell >= u) return {i, true};
        if (*cell < 0) return {i, false};
    }
    return {count, false};
}

}  // namespace age_scan

#endif
