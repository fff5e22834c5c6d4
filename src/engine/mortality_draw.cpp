// Age at death under one smoking status over a range of ages, one mortality
// draw per age tested.
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/age_scan.h"
#include "engine/mortality_risks.h"
#include "engine/person_check.h"
#include "engine/smoking_simulator.h"
#include "rng/uniform_reader.h"

namespace {

// Bounds a product of risks up to a few roundings, with room to spare: relative
// for normal numbers, absolute for subnormal ones.
constexpr double kRoundingMargin = 1.0 + 0x1p-40;
constexpr double kSmallestMargin = 0x1p-1000;

// pow(years, 1.08) for the years since quitting that a life can span, taken
// from the C library once; other years are computed when they occur.
constexpr int kTabulatedYears = 128;

double YearsSinceQuitPower(short years) {
    static const struct Powers {
        double value[kTabulatedYears];
        Powers() {
            for (int y = 0; y < kTabulatedYears; ++y)
                value[y] = std::pow(static_cast<double>(y), 1.08);
        }
    } powers;
    if (years >= 0 && years < kTabulatedYears) return powers.value[years];
    return std::pow(static_cast<double>(years), 1.08);
}

// A former smoker's risk of dying: the excess of the current-smoker risk k
// over the never-smoker risk n decays with the years since quitting.
struct FormerRisk {
    FormerRisk(double averageCpd, short cessationAge) {
        // The decay coefficient does not depend on the age; the terms are
        // added in this order so that results stay bit for bit the same.
        coef = 0.00102 * averageCpd;
        coef = coef - 0.1711;
        coef = coef + cessationAge * 0.00171;
        decays = coef <= 0.0 && std::isfinite(coef);
    }

    // With a decaying excess (factor in [0, 1]) and risks n, k >= 0 the risk
    // lies in [0, max(n, k)] up to three roundings, so a uniform clearly above
    // max(n, k) survives the age without the exp.
    bool SurelySurvives(short years, double u, double n, double k) const {
        return decays && years >= 0 && n >= 0.0 && k >= 0.0 &&
               u > std::max(n, k) * kRoundingMargin + kSmallestMargin;
    }

    // Evaluated in this order, in double precision.
    double At(short years, double n, double k) const {
        const double t = YearsSinceQuitPower(years);
        const double f = std::exp(t * coef);
        return (k - n) * f + n;
    }

    double coef;
    bool decays;
};

// The number of leading ages of `count` that FormerRisk::SurelySurvives, four at
// a time, for ages from quitting on with a decaying excess (the conditions
// that do not depend on the age); the rest are left to the caller. The same
// operations as the scalar test, element by element: a larger of two risks
// that are both zeros may be -0 there and +0 here, which adds the same.
inline int SurvivingQuads(const double* never, const double* current, const double* u, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    const __m128d margin = _mm_set1_pd(kRoundingMargin);
    const __m128d smallest = _mm_set1_pd(kSmallestMargin);
    auto survives = [&](int at) {
        const __m128d n = _mm_loadu_pd(never + at);
        const __m128d k = _mm_loadu_pd(current + at);
        const __m128d top = _mm_add_pd(_mm_mul_pd(_mm_max_pd(n, k), margin), smallest);
        return _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(n, zero), _mm_cmpge_pd(k, zero)),
                          _mm_cmpgt_pd(_mm_loadu_pd(u + at), top));
    };
    for (; i + 4 <= count; i += 4) {
        if (_mm_movemask_pd(_mm_and_pd(survives(i), survives(i + 2))) != 3) break;
    }
#else
    (void)never;
    (void)current;
    (void)u;
    (void)count;
#endif
    return i;
}

}  // namespace

short Smoking_Simulator::GetAgeOfDeathFromMortality(short startAge, short endAge,
                                                    SmokingStatus status, bool& dataMissing) {
    return WithCallPath("GetAgeOfDeathFromMortality(short, short, enum, bool)", [&]() -> short {
        dataMissing = false;
        // Rows are stored from the mortality table's own first birth year; a
        // person outside its birth years has no row to read.
        if (gwYOB < gwMinMortYear || gwYOB > kMortLastBirthYear) {
            ThrowPersonFault(*this, PersonFault::kMortalityYears, gwRace, gwSex, gwYOB);
        }
        if (startAge >= endAge) return kNotApplicable;
        UniformReader draws(*gpRNG, kMortalityStream);

        // An age the table does not cover reads as a cell without data, after
        // its draw; ages only grow, so only the first or the one after the
        // table's last age can be such an age.
        int a = startAge;
        if (a < gwMinMortAge || a > gwMaxMortAge) {
            draws.Next();
            dataMissing = true;
            return kNotApplicable;
        }
        if (status != NEVER_SMOKER && status != CURRENT_SMOKER && status != FORMER_SMOKER) {
            draws.Next();
            throw SimException::Formatted("Error", GENERAL_ERROR, 300,
                                          "Invalid Smoking Status: %d.\n",
                                          static_cast<int>(status));
        }
        const int tableEnd = std::min<int>(endAge, gwMaxMortAge + 1);
        const MortalityRisksAt risks =
            FindMortalityRisks(*this, gwRace * giMortRaceStride + gwSex * giMortSexStride +
                                          (gwYOB - gwMinMortYear) * giMortYearStride +
                                          (a - gwMinMortAge) * kMortValuesPerRow);
        const int stride = risks.stride;

        if (status == FORMER_SMOKER) {
            const FormerRisk former(gdAvgCPD, gwCessAge);
            const double* never = risks.never;
            const double* current = risks.current;
            const int count = tableEnd - a;
            // Uniforms at hand and ages from quitting on: most ages are passed
            // four at a time.
            const double* u =
                former.decays && stride == 1 && a >= gwCessAge ? draws.Peek(count) : nullptr;
            if (u != nullptr) {
                for (int i = 0; i < count;) {
                    i += SurvivingQuads(never + i, current + i, u + i, count - i);
                    for (const int end = std::min(count, i + 4); i < end; ++i) {
                        const short years = static_cast<short>(a + i - gwCessAge);
                        if (former.SurelySurvives(years, u[i], never[i], current[i])) continue;
                        const double m = former.At(years, never[i], current[i]);
                        if (m >= u[i] || m < 0) {
                            draws.Take(i + 1);
                            if (m >= u[i]) return static_cast<short>(a + i);
                            dataMissing = true;
                            return kNotApplicable;
                        }
                    }
                }
                draws.Take(count);
                a = tableEnd;
            }
            for (; a < tableEnd; ++a, never += stride, current += stride) {
                const double u = draws.Next();
                const short years = static_cast<short>(a - gwCessAge);
                if (former.SurelySurvives(years, u, *never, *current)) continue;
                const double m = former.At(years, *never, *current);
                if (m >= u) return static_cast<short>(a);
                if (m < 0) {
                    dataMissing = true;
                    return kNotApplicable;
                }
            }
        } else {
            const double* risk = status == NEVER_SMOKER ? risks.never : risks.current;
            const age_scan::Stop stop =
                stride == 1 ? age_scan::Scan<1>(draws, risk, tableEnd - a)
                            : age_scan::Scan<kMortValuesPerRow>(draws, risk, tableEnd - a);
            a += stop.index;
            if (a < tableEnd) {
                if (stop.event) return static_cast<short>(a);
                dataMissing = true;
                return kNotApplicable;
            }
        }
        if (a < endAge) {
            draws.Next();
            dataMissing = true;
        }
        return kNotApplicable;
    });
}
