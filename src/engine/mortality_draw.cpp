// Age at death under one smoking status over a range of ages, one mortality
// draw per age tested.
#include <cmath>

#include "engine/person_check.h"
#include "engine/smoking_simulator.h"

namespace {

constexpr int kNeverSmokerValue = 0;
constexpr int kCurrentSmokerValue = 1;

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
        const double* ages = gdMortProbs + gwRace * giMortRaceStride + gwSex * giMortSexStride +
                             (gwYOB - gwMinMortYear) * giMortYearStride;

        // The former-smoker decay coefficient does not depend on the age; the
        // terms are added in this order so that results stay bit for bit the same.
        double coef = 0.00102 * gdAvgCPD;
        coef = coef - 0.1711;
        coef = coef + gwCessAge * 0.00171;

        for (int a = startAge; a < endAge; ++a) {
            const double u = gpRNG->getMortalityRand();
            // An age the table does not cover reads as a cell without data.
            if (a < gwMinMortAge || a > gwMaxMortAge) {
                dataMissing = true;
                return kNotApplicable;
            }
            const double* row = ages + (a - gwMinMortAge) * kMortValuesPerRow;
            double m;
            switch (status) {
                case NEVER_SMOKER:
                    m = row[kNeverSmokerValue];
                    break;
                case CURRENT_SMOKER:
                    m = row[kCurrentSmokerValue];
                    break;
                case FORMER_SMOKER: {
                    const double n = row[kNeverSmokerValue];
                    const double k = row[kCurrentSmokerValue];
                    const short yearsSinceQuit = static_cast<short>(a - gwCessAge);
                    const double t = std::pow(static_cast<double>(yearsSinceQuit), 1.08);
                    const double f = std::exp(t * coef);
                    m = (k - n) * f + n;
                    break;
                }
                default:
                    throw SimException::Formatted("Error", GENERAL_ERROR, 300,
                                                  "Invalid Smoking Status: %d.\n",
                                                  static_cast<int>(status));
            }
            if (m >= u) return static_cast<short>(a);
            if (m < 0) {
                dataMissing = true;
                return kNotApplicable;
            }
        }
        return kNotApplicable;
    });
}
