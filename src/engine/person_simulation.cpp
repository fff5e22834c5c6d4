// One person's smoking history: initiation, cessation, cigarettes per day and
// death, drawn from the tables and the four streams of the installed strategy.
// The number and order of draws on each stream is what makes runs reproducible.
#include <algorithm>
#include <climits>

#include "engine/age_scan.h"
#include "engine/person_check.h"
#include "engine/person_errors.h"
#include "engine/person_prefetch.h"
#include "engine/smoking_simulator.h"
#include "rng/uniform_reader.h"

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

// The last age a search tests: its table's last age, and no age past the one
// reached in the cutoff year (whose test is still made); the first age is always
// tested.
int LastTestedAge(int firstAge, int lastTableAge, int yearOfBirth) {
    return std::min(lastTableAge, std::max(firstAge, wSIM_CUTOFF_YEAR - yearOfBirth));
}

// The first age at which immediate cessation holds (no start, forced quitting).
int ImmediateCessationAge(const Smoking_Simulator& sim) {
    return sim.gbImmCessation ? sim.gwImmCessYear - 1 - sim.gwYOB : INT_MAX;
}

// Returns the age of initiation, or kNotApplicable. One initiation draw per age
// tested, taken before the cell is looked at.
short DrawInitiationAge(Smoking_Simulator& sim, int cohort) {
    const int first = sim.gwMinInitAge;
    const int last = LastTestedAge(first, sim.gwMaxInitAge, sim.gwYOB);
    if (first > last) return kNotApplicable;
    const int noStartAge = ImmediateCessationAge(sim);
    const double* cell = sim.gdInitProbs + sim.gwRace * sim.giInitRaceStride +
                         sim.gwSex * sim.giInitSexStride + cohort * sim.giInitCohortStride;
    UniformReader draws(*sim.gpRNG, kInitiationStream);
    const int startable = std::max(0, std::min(last, noStartAge - 1) - first + 1);
    const age_scan::Stop stop = age_scan::Scan<1>(draws, cell, startable);
    if (stop.index < startable) {
        return stop.event ? static_cast<short>(first + stop.index) : kNotApplicable;
    }
    // From here on nobody starts, but the ages are still drawn for.
    cell += startable;
    for (int a = first + startable; a <= last; ++a, ++cell) {
        draws.Next();
        if (*cell < 0) return kNotApplicable;
    }
    return kNotApplicable;
}

// Returns the age of cessation, or kNotApplicable; may be the initiation age.
short DrawCessationAge(Smoking_Simulator& sim, int cohort) {
    const int first = std::max<int>(sim.gwInitAge, sim.gwMinCessAge);
    const int last = LastTestedAge(first, sim.gwMaxCessAge, sim.gwYOB);
    if (first > last) return kNotApplicable;
    const int forcedAge = ImmediateCessationAge(sim);
    const double* cell = sim.gdCessProbs + sim.gwRace * sim.giCessRaceStride +
                         sim.gwSex * sim.giCessSexStride + cohort * sim.giCessCohortStride +
                         (first - sim.gwMinCessAge);
    UniformReader draws(*sim.gpRNG, kCessationStream);
    // Quitting is forced at forcedAge, after that age's draw.
    const int unforced = std::max(0, std::min(last, forcedAge - 1) - first + 1);
    const age_scan::Stop stop = age_scan::Scan<1>(draws, cell, unforced);
    if (stop.index < unforced) {
        return stop.event ? static_cast<short>(first + stop.index) : kNotApplicable;
    }
    if (first + unforced > last) return kNotApplicable;
    draws.Next();
    return static_cast<short>(first + unforced);
}

// A smoker is first at never-smoker risk up to initiation, then at smoker risk;
// a range that runs into a cell without data ends the search alive.
// `beforeFormerRisk` is called once the search reaches the ages after quitting.
template <typename BeforeFormerRisk>
short DrawSmokerDeathAge(Smoking_Simulator& sim, BeforeFormerRisk&& beforeFormerRisk) {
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
            beforeFormerRisk();
            d = sim.GetAgeOfDeathFromMortality(sim.gwCessAge, afterLastAge, FORMER_SMOKER, missing);
        }
    } else if (d == kNotApplicable && !missing) {
        d = sim.GetAgeOfDeathFromMortality(sim.gwInitAge, afterLastAge, CURRENT_SMOKER, missing);
    }
    return d;
}

// The age of death of a smoker whose cigarettes per day nobody reads but a
// former smoker's risk of death: they are worked out only when the search
// reaches the ages after quitting. The individual stream takes the same draws
// either way, and nothing else draws from it in between.
short DrawDeathAgeWithCpdOnDemand(Smoking_Simulator& sim, int cohort) {
    sim.PassOverCigarettesPerDay(cohort, false);
    bool worked = false;
    const short death = DrawSmokerDeathAge(sim, [&] {
        sim.CalcCigarettesPerDaySwitch(cohort);
        worked = true;
    });
    if (!worked) sim.PassOverCigarettesPerDay(cohort, true);
    return death;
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
            person_prefetch::AtInitiation(*this, cohort);
            gwCessAge = DrawCessationAge(*this, cohort);
            if (gbCpdByAgeUnused && out == nullptr) {
                gwDeathAge = DrawDeathAgeWithCpdOnDemand(*this, cohort);
            } else {
                CalcCigarettesPerDaySwitch(cohort);
                gwDeathAge = DrawSmokerDeathAge(*this, [] {});
            }
        }

        if (out != nullptr) WriteToStream(out);

        if (!gbSkipTrailingDraws) OversamplePRNGs();
    });
}
