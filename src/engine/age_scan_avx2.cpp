// The age searches' comparisons with AVX2: eight ages at a time, then four.
// Only this file's functions use AVX2; they run only where the processor
// reports it (age_scan.cpp).
#include "engine/age_scan_kernels.h"

#if defined(VELMORA_X86_LANE_KERNELS)

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace age_scan {

namespace {

// Whether any of four ages stops: its cell holds its uniform or lacks data.
// Ordered comparisons, false with a NaN, as the scalar ones.
inline __m256d Stops(const double* cell, const double* u) {
    const __m256d c = _mm256_loadu_pd(cell);
    return _mm256_or_pd(_mm256_cmp_pd(c, _mm256_loadu_pd(u), _CMP_GE_OQ),
                        _mm256_cmp_pd(c, _mm256_setzero_pd(), _CMP_LT_OQ));
}

}  // namespace

int PassingAgesAvx2(const double* cell, const double* u, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        if (_mm256_movemask_pd(
                _mm256_or_pd(Stops(cell + i, u + i), Stops(cell + i + 4, u + i + 4))) != 0) {
            break;
        }
    }
    if (i + 4 <= count && _mm256_movemask_pd(Stops(cell + i, u + i)) == 0) i += 4;
    return i;
}

}  // namespace age_scan

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
