/*
 * Judges whether a person's race, sex and year of birth can be simulated with the loaded tables,
 * and turns a refusal into a message or an exception. FindPersonFault does the judging and stops
 * at the first fault; its order matters because the mortality lookup indexes the table with values
 * the earlier tests have bounded. CheckedPersons puts an array of flags in front of it for
 * repeated persons, while RequireSimulablePerson runs it once and throws through ThrowPersonFault,
 * which takes text and kind from DescribePersonFault.
 */
#include "engine/person_check.h"

#include <climits>
#include <cstdio>

#include "engine/mortality_risks.h"
#include "engine/smoking_simulator.h"

namespace {

// Whether some age of the person's mortality rows holds a value. A row is filled
// whole or not at all, so its never-smoker value tells; a person with values
// only at some ages keeps the meaning of the gaps (alive when a range reaches one).
bool HasMortalityValue(const SimulatorTables& t, long race, long sex, long yearOfBirth) {
    // Race, sex and birth year must already be in range: a year below gwMinMortYear, for example,
    // would make the last term negative and point at another person's rows or before the table.
    const long cell = race * t.giMortRaceStride + sex * t.giMortSexStride +
                      (yearOfBirth - t.gwMinMortYear) * t.giMortYearStride;
    // The lines the draws read next.
    const MortalityRisksAt rows = FindMortalityRisks(t, cell);
    const int ages = t.gwMaxMortAge - t.gwMinMortAge + 1;
    for (int a = 0; a < ages; ++a) {
        // Zero is a real risk and counts as a value; a negative cell is a gap.
        if (rows.never[a * rows.stride] >= 0.0) return true;
    }
    return false;
}

}  // namespace

PersonFault FindPersonFault(const SimulatorTables& t, long race, long sex, long yearOfBirth,
                            PersonRules rules, int& cohort) {
    const bool validate = rules != PersonRules::kTableIndexes;
    const bool noCohorts = t.gwNumCohorts < 1 || t.gwYOBCohortStartYrs == nullptr;
    if (validate && (noCohorts || yearOfBirth < t.gwYOBCohortStartYrs[0] ||
                     yearOfBirth > kMaxValidYearOfBirth)) {
        return PersonFault::kYearOfBirth;
    }
    // Must come before the cast below, since kTableIndexes skips the bounds above: 67486 narrowed
    // to 16 bits would become 1950 and pass as an ordinary birth year.
    if (yearOfBirth < SHRT_MIN || yearOfBirth > SHRT_MAX) return PersonFault::kYearOfBirth;
    cohort = t.FindCohort(static_cast<short>(yearOfBirth));
    if (cohort < 0) return PersonFault::kYearOfBirth;
    if (sex < 0 || sex >= t.gwNumSexes) return PersonFault::kSex;
    if (race < 0 || race >= t.gwNumRaces) return PersonFault::kRace;
    if (!validate) return PersonFault::kNone;
    if (race == 1 && sex == 1) return PersonFault::kRaceSexCombination;
    // Under kValidation such a year is accepted, but it still has to return here, because the
    // lookup that follows would compute a row outside the person's birth years.
    if (yearOfBirth < t.gwMinMortYear || yearOfBirth > kMortLastBirthYear) {
        return rules == PersonRules::kBeforeRun ? PersonFault::kMortalityYears : PersonFault::kNone;
    }
    if (!HasMortalityValue(t, race, sex, yearOfBirth)) return PersonFault::kNoMortalityValues;
    return PersonFault::kNone;
}

namespace {

// Flags for at most this many persons (a megabyte); larger tables go unremembered.
constexpr long kMaxRememberedPersons = 1L << 20;

}  // namespace

CheckedPersons::CheckedPersons(const SimulatorTables& tables, PersonRules rules)
    : tables_(tables), rules_(rules) {
    // Returning early leaves simulable_ empty, so Slot gives -1 for everyone and Find falls back
    // to the full check each time.
    if (tables.gwNumCohorts < 1 || tables.gwYOBCohortStartYrs == nullptr) return;
    firstYear_ = tables.gwYOBCohortStartYrs[0];
    years_ = kMaxValidYearOfBirth - firstYear_ + 1;
    const long persons = static_cast<long>(tables.gwNumRaces) * tables.gwNumSexes * years_;
    if (years_ < 1 || persons < 1 || persons > kMaxRememberedPersons) return;
    simulable_.assign(static_cast<std::size_t>(persons), 0);
}

// Year varies fastest, then sex, then race: with 2 sexes and 200 years, race 1, sex 0 and the
// third year give (1 * 2 + 0) * 200 + 2 = 402.
long CheckedPersons::Slot(long race, long sex, long yearOfBirth) const {
    if (simulable_.empty() || race < 0 || race >= tables_.gwNumRaces || sex < 0 ||
        sex >= tables_.gwNumSexes || yearOfBirth < firstYear_ ||
        yearOfBirth >= firstYear_ + years_) {
        return -1;
    }
    return (race * tables_.gwNumSexes + sex) * years_ + (yearOfBirth - firstYear_);
}

// Only a clean result is stored; a person with a fault is judged again on every call, so a zero
// flag means either not seen yet or refused.
PersonFault CheckedPersons::Find(long race, long sex, long yearOfBirth) {
    const long slot = Slot(race, sex, yearOfBirth);
    if (slot >= 0 && simulable_[static_cast<std::size_t>(slot)] != 0) return PersonFault::kNone;
    int cohort = -1;
    const PersonFault fault = FindPersonFault(tables_, race, sex, yearOfBirth, rules_, cohort);
    if (fault == PersonFault::kNone && slot >= 0) simulable_[static_cast<std::size_t>(slot)] = 1;
    return fault;
}

// The refusal starts zeroed, so kNone yields an empty message, and snprintf cuts longer text to
// fit the array with its terminator.
PersonRefusal DescribePersonFault(const SimulatorTables& t, PersonFault fault, long race, long sex,
                                  long yearOfBirth) {
    PersonRefusal r{};
    r.kind = INPUT_ERROR;
    const std::size_t size = sizeof r.message;
    switch (fault) {
        case PersonFault::kYearOfBirth:
            std::snprintf(r.message, size, "Invalid Year of Birth: %ld, supplied to Orvandel.",
                          yearOfBirth);
            break;
        case PersonFault::kSex:
            std::snprintf(r.message, size, "Invalid Sex Value: %ld, supplied to Orvandel.", sex);
            break;
        case PersonFault::kRace:
            std::snprintf(r.message, size, "Invalid Race Value: %ld, supplied to Orvandel.", race);
            break;
        case PersonFault::kRaceSexCombination:
            std::snprintf(r.message, size,
                          "Invalid Race/Sex Combination: %d/%d, supplied to Orvandel.", 1, 1);
            break;
        case PersonFault::kMortalityYears:
            r.kind = GENERAL_ERROR;
            std::snprintf(
                r.message, size,
                "Year of Birth: %ld lies outside the birth years %d-%d of the mortality table.",
                yearOfBirth, t.gwMinMortYear, kMortLastBirthYear);
            break;
        case PersonFault::kNoMortalityValues:
            r.kind = GENERAL_ERROR;
            std::snprintf(r.message, size,
                          "The mortality table has no value at any age for race %ld, sex %ld and "
                          "year of birth %ld: such a person cannot be simulated.",
                          race, sex, yearOfBirth);
            break;
        case PersonFault::kNone:
            break;
    }
    return r;
}

void ThrowPersonFault(const SimulatorTables& tables, PersonFault fault, long race, long sex,
                      long yearOfBirth) {
    const PersonRefusal refusal = DescribePersonFault(tables, fault, race, sex, yearOfBirth);
    throw SimException("Error", refusal.message, refusal.kind);
}

void RequireSimulablePerson(const SimulatorTables& tables, long race, long sex, long yearOfBirth,
                            PersonRules rules) {
    int cohort = -1;
    const PersonFault fault = FindPersonFault(tables, race, sex, yearOfBirth, rules, cohort);
    if (fault != PersonFault::kNone) ThrowPersonFault(tables, fault, race, sex, yearOfBirth);
}
