// Empty state, construction on a shared record, destruction and the small
// accessors of Smoking_Simulator.
#include <cstring>

#include "engine/person_errors.h"
#include "engine/smoking_simulator.h"
#include "platform/console.h"
#include "rng/uniform_reader.h"

// Pointers are overwritten here without being deleted, so this is for a new object only; on a
// simulator that holds tables or a strategy it would leak them. Constructors call it before
// anything that can throw, because Free reads these fields on the error path.
void Smoking_Simulator::Init() {
    static_cast<SimulatorTables&>(*this) = SimulatorTables();
    gpRNG = nullptr;
    gwImmCessYear = 0;
    gbImmCessation = false;
    gwYOB = gwRace = gwSex = 0;
    gwInitAge = gwCessAge = gwDeathAge = kNotApplicable;
    gpCPDByAge = nullptr;
    std::memset(gdCPDByAge, 0, sizeof gdCPDByAge);
    gdAvgCPD = 0.0;
    giOutputType = 1;
    gpSharedData = nullptr;
    // Ownership is the starting state. With all arrays null, a load that fails halfway lets Free
    // delete just what was allocated so far.
    gbOwnsTables = true;
    gbSkipTrailingDraws = false;
    gbSkipValidation = false;
    gbCpdByAgeUnused = false;
    giCPDRowsSkipped = giCPDRowsLoaded = 0;
}

// Zero leaves both fields as they are instead of clearing them, so it relies on Init having
// switched immediate cessation off.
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
    // An object whose constructor throws gets no destructor call, so the error handler has to call
    // Free itself.
    WithCallPath(
        "Smoking_Simulator(SharedData*, short, short)",
        [&] {
            if (data == nullptr) {
                throw SimException("Error", "No shared data supplied to the simulator.",
                                   GENERAL_ERROR);
            }
            // The record is noted and ownership given up before the tables are copied. If a later
            // step throws, such as SetOutputType on a type of 5, Free then drops the reference
            // taken here and leaves the borrowed arrays alone.
            gpSharedData = data;
            gbOwnsTables = false;
            data->retain();
            // The tables are borrowed, the CPD load statistics are not: they stay 0.
            static_cast<SimulatorTables&>(*this) = *data;
            SetOutputType(outputType);
            ApplyImmediateCessation(immCessYear);
        },
        [this] { Free(); });
}

Smoking_Simulator::~Smoking_Simulator() { Free(); }

// Ends the hold on the tables in one of two ways, deleting them or giving back one reference, and
// then deletes the strategy. All the pointers involved end up null, so a second call does nothing.
void Smoking_Simulator::Free() {
    if (gbOwnsTables) {
        DeleteArrays();
    } else {
        // If this was the last reference, the record deletes itself and the arrays. The
        // simulator's own copies of those pointers may then dangle, so they are only cleared
        // below, never deleted.
        if (gpSharedData != nullptr) gpSharedData->release();
        gpSharedData = nullptr;
        ForgetArrays();
    }
    gpCPDByAge = nullptr;
    delete gpRNG;
    gpRNG = nullptr;
}

// Takes ownership: the strategy must come from new, and the caller must not delete it. The
// caller's pointer stays usable while the strategy is installed, which the constructor with four
// seeds relies on to initialise it afterwards. Null just removes the present strategy.
void Smoking_Simulator::setRNGStrategy(RNG_Strategy* strategy) {
    // Installing the current strategy again must not destroy it.
    if (strategy == gpRNG) return;
    delete gpRNG;
    gpRNG = strategy;
}

void Smoking_Simulator::SetOutputType(short type) {
    // Checked before the assignment, so a rejected type leaves the earlier one in force.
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
    // Cohorts are kept in ascending order, so the first start year is the lowest and the last end
    // year the highest.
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
    // The count depends on the person now held: 20 uniforms are skipped when there is no
    // initiation age, otherwise 19. This must therefore run before gwInitAge is overwritten for
    // the next person. Init also sets kNotApplicable, so a simulator that has run nobody skips 20.
    UniformReader(*gpRNG, kIndividualStream).Skip(gwInitAge == kNotApplicable ? 20 : 19);
}

void Smoking_Simulator::PrintDataShapeSummary() {
    using platform::Printf;
    using platform::Stream;
    // The summary goes to the error stream, which keeps it out of results written to standard
    // output.
    Printf(Stream::Err, "\n=== VLM Data Shape Summary ===\n");
    Printf(Stream::Err, "  Races: %d, Sexes: %d\n", gwNumRaces, gwNumSexes);
    Printf(Stream::Err, "  Birth Cohorts: %d\n", gwNumCohorts);
    // Without cohorts, index gwNumCohorts - 1 would be -1, so both year lines are left out. With a
    // single cohort they show the same years.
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
    // A simulator built on a shared record keeps both counts at 0, so it takes the else branch and
    // reports 0 rows loaded although its CPD table is filled.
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
