// Age at death under one smoking status over a range of ages, one mortality
// draw per age tested.
#include <algorithm>
#include <cmath>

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
            // The decay coefficient does not depend on the age; the terms are
            // added in this order so that results stay bit for bit the same.
            double coef = 0.00102 * gdAvgCPD;
            coef = coef - 0.1711;
            coef = coef + gwCessAge * 0.00171;
            const bool decays = coef <= 0.0 && std::isfinite(coef);
            const double* never = risks.never;
            const double* current = risks.current;
            for (; a < tableEnd; ++a, never += stride, current += stride) {
                const double u = draws.Next();
                const double n = *never;
                const double k = *current;
                const short years = static_cast<short>(a - gwCessAge);
                // With a decaying excess (factor in [0, 1]) and risks n, k >= 0 the
                // risk lies in [0, max(n, k)] up to three roundings, so a uniform
                // clearly above max(n, k) survives the age without the exp.
                if (decays && years >= 0 && n >= 0.0 && k >= 0.0 &&
                    u > std::max(n, k) * kRoundingMargin + kSmallestMargin) {
                    continue;
                }
                const double t = YearsSinceQuitPower(years);
                const double f = std::exp(t * coef);
                const double m = (k - n) * f + n;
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
