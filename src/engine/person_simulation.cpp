// One person's smoking history: initiation, cessation, cigarettes per day and
// death, drawn from the tables and the four streams of the installed strategy.
// The number and order of draws on each stream is what makes runs reproducible.
#include "engine/person_check.h"
#include "engine/person_errors.h"
#include "engine/smoking_simulator.h"

namespace {

// A run without a strategy or tables would dereference null pointers; refuse it.
void RequireStrategyAndTables(const Smoking_Simulator& sim) {
    RequireStrategyInstalled(sim.gpRNG);
    if (sim.gdInitProbs == nullptr || sim.gdCessProbs == nullptr || sim.gdMortProbs == nullptr ||
        sim.gdCPDProbs == nullptr || sim.gwYOBCohortStartYrs == nullptr ||
        sim.gwYOBCohortEndYrs == nullptr || sim.gwNumCohorts < 1) {
        throw SimException("Error", "Probability tables not loaded prior to simulation.",
                           GENERAL_ERROR);
    }
}

// Returns the age of initiation, or kNotApplicable. One initiation draw per age
// tested, taken before the cell is looked at.
short DrawInitiationAge(Smoking_Simulator& sim, int cohort) {
    const short y = sim.gwYOB;
    const double* cells = sim.gdInitProbs + sim.gwRace * sim.giInitRaceStride +
                          sim.gwSex * sim.giInitSexStride + cohort * sim.giInitCohortStride;
    bool canStart = true;
    for (int a = sim.gwMinInitAge; a <= sim.gwMaxInitAge; ++a) {
        const double u = sim.gpRNG->getInitiationRand();
        const double p = cells[a - sim.gwMinInitAge];
        if (sim.gbImmCessation && y + a >= sim.gwImmCessYear - 1) {
            // From here on nobody starts, but the ages are still drawn for.
            if (p < 0) return kNotApplicable;
            canStart = false;
        } else {
            if (p >= u && canStart) return static_cast<short>(a);
            if (p < 0) return kNotApplicable;
        }
        if (y + a + 1 > wSIM_CUTOFF_YEAR) return kNotApplicable;
    }
    return kNotApplicable;
}

// Returns the age of cessation, or kNotApplicable; may be the initiation age.
short DrawCessationAge(Smoking_Simulator& sim, int cohort) {
    const short y = sim.gwYOB;
    const double* cells = sim.gdCessProbs + sim.gwRace * sim.giCessRaceStride +
                          sim.gwSex * sim.giCessSexStride + cohort * sim.giCessCohortStride;
    const int first = sim.gwInitAge > sim.gwMinCessAge ? sim.gwInitAge : sim.gwMinCessAge;
    for (int c = first; c <= sim.gwMaxCessAge; ++c) {
        const bool forced = sim.gbImmCessation && y + c >= sim.gwImmCessYear - 1;
        const double u = sim.gpRNG->getCessationRand();
        const double q = cells[c - sim.gwMinCessAge];
        if (q >= u || forced) return static_cast<short>(c);
        if (q < 0) return kNotApplicable;
        if (y + c + 1 > wSIM_CUTOFF_YEAR) return kNotApplicable;
    }
    return kNotApplicable;
}

// A smoker is first at never-smoker risk up to initiation, then at smoker risk;
// a range that runs into a cell without data ends the search alive.
short DrawSmokerDeathAge(Smoking_Simulator& sim) {
    const short afterLastAge = static_cast<short>(sim.gwMaxMortAge + 1);
    bool missing = false;
    short d =
        sim.GetAgeOfDeathFromMortality(sim.gwMinMortAge, sim.gwInitAge, NEVER_SMOKER, missing);
    if (sim.gwCessAge != kNotApplicable) {
        if (d == kNotApplicable && !missing) {
            d = sim.GetAgeOfDeathFromMortality(sim.gwInitAge, sim.gwCessAge, CURRENT_SMOKER,
                                               missing);
        }
        if (d == kNotApplicable && !missing) {
            d = sim.GetAgeOfDeathFromMortality(sim.gwCessAge, afterLastAge, FORMER_SMOKER, missing);
        }
    } else if (d == kNotApplicable && !missing) {
        d = sim.GetAgeOfDeathFromMortality(sim.gwInitAge, afterLastAge, CURRENT_SMOKER, missing);
    }
    return d;
}

}  // namespace

void Smoking_Simulator::RunSimulationSingle(short race, short sex, short yearOfBirth, FILE* out) {
    WithCallPath("RunSimulation(short,short,short)", [&] {
        // The year-of-birth bounds are reported before a missing strategy or table.
        if (!gbSkipValidation &&
            (yearOfBirth < GetMinYearOfBirth() || yearOfBirth > kMaxValidYearOfBirth)) {
            ThrowPersonFault(*this, PersonFault::kYearOfBirth, race, sex, yearOfBirth);
        }
        RequireStrategyAndTables(*this);
        // Without validation the callers have checked the persons already; the
        // table-index checks stay because a year in no cohort, or a code outside
        // the tables, would index memory that holds no table cell.
        int cohort = -1;
        const PersonFault fault = FindPersonFault(
            *this, race, sex, yearOfBirth,
            gbSkipValidation ? PersonRules::kTableIndexes : PersonRules::kValidation, cohort);
        if (fault != PersonFault::kNone) ThrowPersonFault(*this, fault, race, sex, yearOfBirth);

        gwRace = race;
        gwSex = sex;
        gwYOB = yearOfBirth;
        gwInitAge = gwCessAge = gwDeathAge = kNotApplicable;
        gdAvgCPD = 0.0;

        gwInitAge = DrawInitiationAge(*this, cohort);
        if (gwInitAge == kNotApplicable) {
            bool missing = false;
            gwDeathAge = GetAgeOfDeathFromMortality(
                gwMinMortAge, static_cast<short>(gwMaxMortAge + 1), NEVER_SMOKER, missing);
        } else {
            gwCessAge = DrawCessationAge(*this, cohort);
            CalcCigarettesPerDaySwitch();
            gwDeathAge = DrawSmokerDeathAge(*this);
        }

        if (out != nullptr) WriteToStream(out);

        if (!gbSkipTrailingDraws) OversamplePRNGs();
    });
}
