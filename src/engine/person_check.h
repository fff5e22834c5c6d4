// The check of a person (race, sex, year of birth) against loaded tables, with
// its messages: behind the simulator's own validation, and behind the check that
// runs which switch that validation off make before they simulate anyone.
#ifndef VELMORA_ENGINE_PERSON_CHECK_H
#define VELMORA_ENGINE_PERSON_CHECK_H

#include <vector>

#include "engine/sim_exception.h"
#include "engine/simulator_tables.h"

enum class PersonFault {
    kNone,
    kYearOfBirth,
    kSex,
    kRace,
    kRaceSexCombination,
    kMortalityYears,     // born outside the mortality table's birth years
    kNoMortalityValues,  // the mortality table has no value at any age for the person
};

// Each level includes the one before.
enum class PersonRules {
    // Only what keeps every table index inside its table: a cohort for the year
    // of birth, a sex and a race the tables have.
    kTableIndexes,
    // The simulator's validation: also the year-of-birth bounds (first cohort
    // start to 2100), race 1 with sex 1, and, for a person born inside the
    // mortality table's years, a mortality value at some age.
    kValidation,
    // Before a run: also a year of birth inside the mortality table's years,
    // which the simulation would otherwise find only while drawing the age at death.
    kBeforeRun,
};

// The first fault of the person, in the order year of birth, sex, race, race with
// sex, mortality; `cohort` receives the person's cohort index when there is none.
// The values are judged as given, before any narrowing to 16 bits. The tables
// must be loaded (the mortality table is read under kValidation and kBeforeRun).
PersonFault FindPersonFault(const SimulatorTables& tables, long race, long sex, long yearOfBirth,
                            PersonRules rules, int& cohort);

// The refusal of a person with `fault`: its message (at most 500 characters) and
// kind: INPUT_ERROR for the person's own values, GENERAL_ERROR when the tables
// cannot simulate a valid person (the run must stop).
struct PersonRefusal {
    char message[501];
    eExceptType kind;
};
PersonRefusal DescribePersonFault(const SimulatorTables& tables, PersonFault fault, long race,
                                  long sex, long yearOfBirth);

// Throws the refusal as a SimException with call path "Error".
[[noreturn]] void ThrowPersonFault(const SimulatorTables& tables, PersonFault fault, long race,
                                   long sex, long yearOfBirth);

// Finds the faults of many persons under one set of rules, remembering those
// found simulable: a population that repeats its persons (as populations do:
// a few races and sexes, some hundred birth years) has each distinct person
// judged once, and no table is read again for a person seen before. The tables
// must stay as they are while it is used.
class CheckedPersons {
  public:
    CheckedPersons(const SimulatorTables& tables, PersonRules rules);
    // FindPersonFault of the person under the rules given.
    PersonFault Find(long race, long sex, long yearOfBirth);

  private:
    // The index of the person's flag, or -1 for a person outside the flags.
    long Slot(long race, long sex, long yearOfBirth) const;

    const SimulatorTables& tables_;
    PersonRules rules_;
    long firstYear_ = 0;
    long years_ = 0;
    std::vector<unsigned char> simulable_;  // [race][sex][year], empty when too large
};

// Throws the refusal of the person's first fault under `rules`, if any.
void RequireSimulablePerson(const SimulatorTables& tables, long race, long sex, long yearOfBirth,
                            PersonRules rules);

#endif
