// The parameter tables with the dimensions and strides that address them, as one
// value: a simulator holds one, and a shared record hands its one to every
// simulator built on it, which copies it whole. A new dimension or stride is
// declared here once and travels with the rest; an array is also listed in
// ForEachArray, which is what frees it.
#ifndef VELMORA_ENGINE_SIMULATOR_TABLES_H
#define VELMORA_ENGINE_SIMULATOR_TABLES_H

#include <atomic>

struct SimulatorTables {
    // Each table pointer sits alone on a cache line, and so does the start of the
    // dimensions (the shared record's layout).
    alignas(64) double* gdInitProbs = nullptr;
    alignas(64) double* gdCessProbs = nullptr;
    alignas(64) double* gdMortProbs = nullptr;
    alignas(64) double* gdIntensityProbs = nullptr;
    alignas(64) double* gdCPDProbs = nullptr;
    // The never-smoker and current-smoker risks of the mortality table, the two
    // values its searches read, each in a plane of its own in the table's
    // order (mortality_risks.h): a sixth of the table's bytes per search. Made
    // once the table's cells are final (PackMortalityRisks); null while they
    // may still change, and the table is then read in place.
    alignas(64) double* gdMortRisks = nullptr;
    // The stay bounds of the CPD category switch (cpd_stay_bounds.h): a pair
    // per CPD cell, each worked out when a person first needs it, and the
    // state of each pair (whether it is worked out). Made ready
    // once the table's cells are final (cpd::PrepareStayBounds); null while
    // they may still change, or for tables without them, whose switches are
    // then all coupled from the table itself.
    alignas(64) float* gfCPDStayBounds = nullptr;
    std::atomic<unsigned char>* gaCPDStayBoundsState = nullptr;

    alignas(64) short gwNumCohorts = 0;
    short* gwYOBCohortStartYrs = nullptr;
    short* gwYOBCohortEndYrs = nullptr;

    short gwNumRaces = 0, gwNumSexes = 0;
    short gwMinInitAge = 0, gwMinCessAge = 0, gwMaxInitAge = 0, gwMaxCessAge = 0;
    short gwMinMortAge = 0, gwMaxMortAge = 0;
    short gwMinMortYear = 0, gwMaxMortYear = 0;
    short gwNumIntensityGrps = 0;
    int giMinIntensityAge = 0, giMaxIntensityAge = 0;
    int giMinCPDAge = 0, giMaxCPDAge = 0;

    int giInitRaceStride = 0, giInitSexStride = 0, giInitCohortStride = 0;
    int giCessRaceStride = 0, giCessSexStride = 0, giCessCohortStride = 0;
    int giMortAgeStride = 0, giMortRaceStride = 0, giMortSexStride = 0, giMortYearStride = 0;
    int giIntensityAgeStride = 0, giIntensitySexStride = 0, giIntensityRaceStride = 0;
    int giCPDAgeStride = 0, giCPDRaceStride = 0, giCPDSexStride = 0, giCPDCohortStride = 0;

    short gwNumSmokingGrps = 0;

    // Index of the cohort holding `yearOfBirth`, or -1 when none does. The
    // cohorts are ascending and disjoint (the loaders see to it), so cohort k
    // starts k years or more after the first: the cohort at the year's offset
    // holds the year if it starts in it, as with one cohort per birth year (the
    // usual tables). Otherwise it is the first cohort ending at or after the
    // year, if it starts by then: a binary search whose steps are conditional
    // moves, not branches (persons of many birth years in turn would mispredict
    // them).
    int FindCohort(short yearOfBirth) const {
        if (gwYOBCohortStartYrs == nullptr || gwYOBCohortEndYrs == nullptr || gwNumCohorts < 1) {
            return -1;
        }
        const int offset = yearOfBirth - gwYOBCohortStartYrs[0];
        if (offset >= 0 && offset < gwNumCohorts && gwYOBCohortStartYrs[offset] == yearOfBirth) {
            return offset;
        }
        int first = 0;
        for (int n = gwNumCohorts; n > 1;) {
            const int half = n / 2;
            first = gwYOBCohortEndYrs[first + half] < yearOfBirth ? first + half : first;
            n -= half;
        }
        first += gwYOBCohortEndYrs[first] < yearOfBirth;
        if (first == gwNumCohorts || gwYOBCohortStartYrs[first] > yearOfBirth) return -1;
        return first;
    }

    // Passes each of the ten arrays (five tables, the packed mortality risks,
    // the CPD stay bounds and their states, two cohort-year arrays) to `fn` as
    // a reference to its pointer.
    template <typename Fn>
    void ForEachArray(Fn&& fn) {
        fn(gdInitProbs);
        fn(gdCessProbs);
        fn(gdMortProbs);
        fn(gdIntensityProbs);
        fn(gdCPDProbs);
        fn(gdMortRisks);
        fn(gfCPDStayBounds);
        fn(gaCPDStayBoundsState);
        fn(gwYOBCohortStartYrs);
        fn(gwYOBCohortEndYrs);
    }

    // Deletes the arrays this value owns and forgets them.
    void DeleteArrays() {
        ForEachArray([](auto*& array) {
            delete[] array;
            array = nullptr;
        });
    }

    // Forgets the arrays without deleting them (they belong to someone else).
    void ForgetArrays() {
        ForEachArray([](auto*& array) { array = nullptr; });
    }
};

#endif
