// Empty state, construction on a shared record, destruction and the small
// accessors of Smoking_Simulator.
#include <cstring>

#include "engine/person_errors.h"
#include "engine/smoking_simulator.h"
#include "platform/console.h"

void Smoking_Simulator::Init() {
    gpRNG = nullptr;
    gdInitProbs = gdCessProbs = gdMortProbs = gdIntensityProbs = gdCPDProbs = nullptr;
    gwNumCohorts = 0;
    gwYOBCohortStartYrs = gwYOBCohortEndYrs = nullptr;
    gwNumRaces = gwNumSexes = 0;
    gwMinInitAge = gwMinCessAge = gwMaxInitAge = gwMaxCessAge = 0;
    gwMinMortAge = gwMaxMortAge = 0;
    gwMinMortYear = gwMaxMortYear = 0;
    gwNumIntensityGrps = 0;
    giMinIntensityAge = giMaxIntensityAge = 0;
    giMinCPDAge = giMaxCPDAge = 0;
    gwImmCessYear = 0;
    gbImmCessation = false;
    gwYOB = gwRace = gwSex = 0;
    gwInitAge = gwCessAge = gwDeathAge = kNotApplicable;
    gpCPDByAge = nullptr;
    std::memset(gdCPDByAge, 0, sizeof gdCPDByAge);
    gdAvgCPD = 0.0;
    giInitRaceStride = giInitSexStride = giInitCohortStride = 0;
    giCessRaceStride = giCessSexStride = giCessCohortStride = 0;
    giMortAgeStride = giMortRaceStride = giMortSexStride = giMortYearStride = 0;
    giIntensityAgeStride = giIntensitySexStride = giIntensityRaceStride = 0;
    giCPDAgeStride = giCPDRaceStride = giCPDSexStride = giCPDCohortStride = 0;
    gwNumSmokingGrps = 0;
    giOutputType = 1;
    gpSharedData = nullptr;
    gbOwnsTables = true;
    gbSkipTrailingDraws = false;
    gbSkipValidation = false;
    giCPDRowsSkipped = giCPDRowsLoaded = 0;
}

void Smoking_Simulator::ApplyImmediateCessation(short immCessYear) {
    // A zero year switches immediate cessation off; any other year switches it
    // on (the drivers check the range).
    if (immCessYear != 0 ||
        (immCessYear >= wMIN_IMMEDIATE_CESSATION_YEAR && immCessYear <= wSIM_CUTOFF_YEAR)) {
        gwImmCessYear = immCessYear;
        gbImmCessation = true;
    }
}

Smoking_Simulator::Smoking_Simulator(VovazarEvizudadeSharedData* data, short outputType,
                                     short immCessYear) {
    Init();
    WithCallPath(
        "Smoking_Simulator(SharedData*, short, short)",
        [&] {
            if (data == nullptr) {
                throw SimException("Error", "No shared data supplied to the simulator.",
                                   GENERAL_ERROR);
            }
            gpSharedData = data;
            gbOwnsTables = false;
            data->giRefCount.fetch_add(1, std::memory_order_relaxed);
            gdInitProbs = data->gdInitProbs;
            gdCessProbs = data->gdCessProbs;
            gdMortProbs = data->gdMortProbs;
            gdIntensityProbs = data->gdIntensityProbs;
            gdCPDProbs = data->gdCPDProbs;
            gwNumCohorts = data->gwNumCohorts;
            gwYOBCohortStartYrs = data->gwYOBCohortStartYrs;
            gwYOBCohortEndYrs = data->gwYOBCohortEndYrs;
            gwNumRaces = data->gwNumRaces;
            gwNumSexes = data->gwNumSexes;
            gwMinInitAge = data->gwMinInitAge;
            gwMinCessAge = data->gwMinCessAge;
            gwMaxInitAge = data->gwMaxInitAge;
            gwMaxCessAge = data->gwMaxCessAge;
            gwMinMortAge = data->gwMinMortAge;
            gwMaxMortAge = data->gwMaxMortAge;
            gwMinMortYear = data->gwMinMortYear;
            gwMaxMortYear = data->gwMaxMortYear;
            gwNumIntensityGrps = data->gwNumIntensityGrps;
            giMinIntensityAge = data->giMinIntensityAge;
            giMaxIntensityAge = data->giMaxIntensityAge;
            giMinCPDAge = data->giMinCPDAge;
            giMaxCPDAge = data->giMaxCPDAge;
            giInitRaceStride = data->giInitRaceStride;
            giInitSexStride = data->giInitSexStride;
            giInitCohortStride = data->giInitCohortStride;
            giCessRaceStride = data->giCessRaceStride;
            giCessSexStride = data->giCessSexStride;
            giCessCohortStride = data->giCessCohortStride;
            giMortAgeStride = data->giMortAgeStride;
            giMortRaceStride = data->giMortRaceStride;
            giMortSexStride = data->giMortSexStride;
            giMortYearStride = data->giMortYearStride;
            giIntensityAgeStride = data->giIntensityAgeStride;
            giIntensitySexStride = data->giIntensitySexStride;
            giIntensityRaceStride = data->giIntensityRaceStride;
            giCPDAgeStride = data->giCPDAgeStride;
            giCPDRaceStride = data->giCPDRaceStride;
            giCPDSexStride = data->giCPDSexStride;
            giCPDCohortStride = data->giCPDCohortStride;
            gwNumSmokingGrps = data->gwNumSmokingGrps;
            SetOutputType(outputType);
            ApplyImmediateCessation(immCessYear);
        },
        [this] { Free(); });
}

Smoking_Simulator::~Smoking_Simulator() { Free(); }

void Smoking_Simulator::Free() {
    if (gbOwnsTables) {
        delete[] gdInitProbs;
        delete[] gdCessProbs;
        delete[] gdMortProbs;
        delete[] gdIntensityProbs;
        delete[] gdCPDProbs;
        delete[] gwYOBCohortStartYrs;
        delete[] gwYOBCohortEndYrs;
    } else if (gpSharedData != nullptr) {
        gpSharedData->release();
        gpSharedData = nullptr;
    }
    gdInitProbs = gdCessProbs = gdMortProbs = gdIntensityProbs = gdCPDProbs = nullptr;
    gwYOBCohortStartYrs = gwYOBCohortEndYrs = nullptr;
    gpCPDByAge = nullptr;
    delete gpRNG;
    gpRNG = nullptr;
}

void Smoking_Simulator::setRNGStrategy(RNG_Strategy* strategy) {
    // Installing the current strategy again must not destroy it.
    if (strategy == gpRNG) return;
    delete gpRNG;
    gpRNG = strategy;
}

void Smoking_Simulator::SetOutputType(short type) {
    if (type < 1 || type > 4) {
        throw SimException::Formatted("SetOutputType(short)", GENERAL_ERROR, 500,
                                      "Invalid Value supplied for Output Type : %d", type);
    }
    giOutputType = type;
}

short Smoking_Simulator::GetMinYearOfBirth() {
    if (gwYOBCohortStartYrs == nullptr || gwNumCohorts < 1) {
        throw SimException("GetMinYearOfBirth()",
                           "Call to start year of birth cohort values (gwYOBCohortStartYrs) "
                           "prior to initialization.",
                           GENERAL_ERROR);
    }
    return gwYOBCohortStartYrs[0];
}

short Smoking_Simulator::GetMaxYearOfBirth() {
    if (gwYOBCohortEndYrs == nullptr || gwNumCohorts < 1) {
        throw SimException("GetMaxYearOfBirth()",
                           "Call to end year of birth cohort values (gwYOBCohortEndYrs) "
                           "prior to initialization.",
                           GENERAL_ERROR);
    }
    return gwYOBCohortEndYrs[gwNumCohorts - 1];
}

void Smoking_Simulator::OversamplePRNGs() {
    RequireStrategyInstalled(gpRNG);
    int draws = (gwInitAge == kNotApplicable) ? 20 : 19;
    for (int i = 0; i < draws; ++i) gpRNG->getIndividualRand();
}

void Smoking_Simulator::PrintDataShapeSummary() {
    using platform::Printf;
    using platform::Stream;
    Printf(Stream::Err, "\n=== VLM Data Shape Summary ===\n");
    Printf(Stream::Err, "  Races: %d, Sexes: %d\n", gwNumRaces, gwNumSexes);
    Printf(Stream::Err, "  Birth Cohorts: %d\n", gwNumCohorts);
    if (gwNumCohorts > 0 && gwYOBCohortStartYrs != nullptr && gwYOBCohortEndYrs != nullptr) {
        Printf(Stream::Err, "    First cohort: %d-%d\n", gwYOBCohortStartYrs[0],
               gwYOBCohortEndYrs[0]);
        Printf(Stream::Err, "    Last cohort:  %d-%d\n", gwYOBCohortStartYrs[gwNumCohorts - 1],
               gwYOBCohortEndYrs[gwNumCohorts - 1]);
    }
    Printf(Stream::Err, "  Initiation ages: %d-%d\n", gwMinInitAge, gwMaxInitAge);
    Printf(Stream::Err, "  Cessation ages:  %d-%d\n", gwMinCessAge, gwMaxCessAge);
    Printf(Stream::Err, "  CPD ages: %ld-%ld, Intensity groups: %d\n",
           static_cast<long>(giMinCPDAge), static_cast<long>(giMaxCPDAge), gwNumIntensityGrps);
    if (giCPDRowsSkipped > 0) {
        Printf(Stream::Err,
               "  [INFO] CPD rows loaded: %ld, skipped: %ld (cohort labels not matching "
               "initiation)\n",
               static_cast<long>(giCPDRowsLoaded), static_cast<long>(giCPDRowsSkipped));
    } else {
        Printf(Stream::Err, "  CPD rows loaded: %ld\n", static_cast<long>(giCPDRowsLoaded));
    }
    Printf(Stream::Err, "==============================\n\n");
}
