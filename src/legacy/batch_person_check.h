// Check of a person against loaded tables for runs that switch the simulator's
// per-person validation off: same messages and order as the simulator's own.
#ifndef VELMORA_LEGACY_BATCH_PERSON_CHECK_H
#define VELMORA_LEGACY_BATCH_PERSON_CHECK_H

#include "engine/smoking_simulator.h"

// Throws the SimException the simulator would raise for this person, with its
// call path; a year of birth that no cohort covers counts as an invalid year of
// birth, and one without mortality values stops the run before any segment.
void CheckPersonAgainstTables(VovazarEvizudadeSharedData* data, short race, short sex,
                              short yearOfBirth);

#endif
