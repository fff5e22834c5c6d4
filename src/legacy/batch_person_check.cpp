#include "legacy/batch_person_check.h"

#include "engine/person_check.h"

void CheckPersonAgainstTables(VovazarEvizudadeSharedData* data, short race, short sex,
                              short yearOfBirth) {
    // Reported as the simulator's validation would report the person.
    WithCallPath("RunSimulation(short,short,short)", [&] {
        RequireSimulablePerson(*data, race, sex, yearOfBirth, PersonRules::kBeforeRun);
    });
}
