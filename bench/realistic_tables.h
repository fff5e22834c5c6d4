// Tables of realistic shape and size for the engine benchmarks, built in memory:
// two races, two sexes, one cohort per birth year 1890-2100, ages 0-99 in every
// table, five CPD categories, and smooth, plausible probabilities.
#ifndef VELMORA_BENCH_REALISTIC_TABLES_H
#define VELMORA_BENCH_REALISTIC_TABLES_H

#include <algorithm>
#include <cmath>

#include "engine/cpd_stay_bounds.h"
#include "engine/mortality_risks.h"
#include "engine/smoking_simulator.h"

namespace bench_tables {

constexpr short kFirstCohort = 1890;
constexpr short kLastCohort = 2100;
constexpr short kMaxAge = 99;
constexpr short kCategories = 5;

// Starting is likeliest in the late teens and rarer in later cohorts.
inline double Initiation(int sex, int cohort, int age) {
    if (age < 8) return 0.0;
    const double peak = 0.05 * std::exp(-0.5 * std::pow((age - 17.0) / 4.0, 2.0));
    return (peak + 0.001) * (sex == 0 ? 1.0 : 0.8) * (1.0 - cohort / 400.0);
}

// Quitting grows with age and in later cohorts.
inline double Cessation(int cohort, int age) {
    if (age < 12) return 0.0;
    return std::min(0.2, 0.01 + 0.0008 * (age - 12) + cohort / 10000.0);
}

// Gompertz-like risk of dying; smokers at about twice the risk.
inline double NeverSmokerMortality(int race, int sex, int age) {
    const double infant = age == 0 ? 0.006 : 0.0;
    const double m = infant + 0.0002 + 0.00003 * std::exp(0.095 * age);
    return std::min(1.0, m * (sex == 0 ? 1.1 : 0.9) * (race == 0 ? 1.0 : 0.95));
}

// Light categories dominate young smokers, heavier ones middle age.
inline void CPDDistribution(int age, double* dist) {
    const double centre = 0.5 + 2.5 * std::min(1.0, std::max(0.0, (age - 12) / 30.0));
    double total = 0.0;
    for (int k = 0; k < kCategories; ++k) {
        dist[k] = std::exp(-0.7 * (k - centre) * (k - centre));
        total += dist[k];
    }
    for (int k = 0; k < kCategories; ++k) dist[k] /= total;
}

// A shared record holding one reference for the caller (give it up with release()).
inline VovazarEvizudadeSharedData* Build() {
    auto* r = new VovazarEvizudadeSharedData();
    const short cohorts = kLastCohort - kFirstCohort + 1;
    const short ages = kMaxAge + 1;
    r->gwNumCohorts = cohorts;
    r->gwYOBCohortStartYrs = new short[cohorts];
    r->gwYOBCohortEndYrs = new short[cohorts];
    for (short c = 0; c < cohorts; ++c) {
        r->gwYOBCohortStartYrs[c] = r->gwYOBCohortEndYrs[c] = kFirstCohort + c;
    }
    r->gwNumRaces = r->gwNumSexes = 2;
    r->gwMinInitAge = r->gwMinCessAge = r->gwMinMortAge = 0;
    r->gwMaxInitAge = r->gwMaxCessAge = r->gwMaxMortAge = kMaxAge;
    r->gwMinMortYear = kFirstCohort;
    r->gwMaxMortYear = kMortLastBirthYear;
    r->giMinCPDAge = 0;
    r->giMaxCPDAge = kMaxAge;
    r->gwNumSmokingGrps = r->gwNumIntensityGrps = kCategories;

    r->giInitCohortStride = r->giCessCohortStride = ages;
    r->giInitSexStride = r->giCessSexStride = ages * cohorts;
    r->giInitRaceStride = r->giCessRaceStride = ages * cohorts * 2;
    r->giMortAgeStride = kMortValuesPerRow;
    r->giMortYearStride = kMortValuesPerRow * ages;
    r->giMortSexStride = (kMortLastBirthYear + 1 - kFirstCohort) * r->giMortYearStride;
    r->giMortRaceStride = r->giMortSexStride * 2;
    r->giCPDAgeStride = kCategories;
    r->giCPDCohortStride = kCategories * ages;
    r->giCPDSexStride = r->giCPDCohortStride * cohorts;
    r->giCPDRaceStride = r->giCPDSexStride * 2;

    r->gdInitProbs = new double[r->giInitRaceStride * 2];
    r->gdCessProbs = new double[r->giCessRaceStride * 2];
    r->gdMortProbs = new double[r->giMortRaceStride * 2];
    r->gdCPDProbs = new double[r->giCPDRaceStride * 2];
    for (int race = 0; race < 2; ++race) {
        for (int sex = 0; sex < 2; ++sex) {
            for (int c = 0; c < cohorts; ++c) {
                for (int a = 0; a < ages; ++a) {
                    const int cell = race * r->giInitRaceStride + sex * r->giInitSexStride +
                                     c * r->giInitCohortStride + a;
                    r->gdInitProbs[cell] = Initiation(sex, c, a);
                    r->gdCessProbs[cell] = Cessation(c, a);
                    CPDDistribution(a, r->gdCPDProbs + race * r->giCPDRaceStride +
                                           sex * r->giCPDSexStride + c * r->giCPDCohortStride +
                                           a * kCategories);
                }
            }
            for (int y = 0; y <= kMortLastBirthYear - kFirstCohort; ++y) {
                for (int a = 0; a < ages; ++a) {
                    double* row = r->gdMortProbs + race * r->giMortRaceStride +
                                  sex * r->giMortSexStride + y * r->giMortYearStride +
                                  a * kMortValuesPerRow;
                    row[0] = NeverSmokerMortality(race, sex, a);
                    for (int v = 1; v < kMortValuesPerRow; ++v) {
                        row[v] = std::min(1.0, row[0] * (1.6 + 0.2 * v));
                    }
                }
            }
        }
    }
    cpd::PrepareStayBounds(*r);  // as the loaders do
    PackMortalityRisks(*r);
    r->giRefCount.store(1);
    return r;
}

}  // namespace bench_tables

#endif
