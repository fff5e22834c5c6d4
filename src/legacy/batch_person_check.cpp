#include "legacy/batch_person_check.h"

void CheckPersonAgainstTables(const SimulatorTables& tables, long race, long sex, long yearOfBirth,
                              PersonRules rules) {
    // Reported as the simulator's validation would report the person.
    WithCallPath("RunSimulation(short,short,short)",
                 [&] { RequireSimulablePerson(tables, race, sex, yearOfBirth, rules); });
}
