// Check of the person of a configuration-file run against loaded tables, with
// the values as the file gives them: same messages and order as the simulator's
// own validation, before anything is narrowed to the engine's 16 bits.
#ifndef VELMORA_LEGACY_BATCH_PERSON_CHECK_H
#define VELMORA_LEGACY_BATCH_PERSON_CHECK_H

#include "engine/person_check.h"

// Throws the SimException the simulator would raise for this person, with its
// call path. Under PersonRules::kBeforeRun (runs that switch the simulator's
// validation off) a year of birth without mortality values also stops the run
// before any segment. A value outside 16 bits is refused as it was written, not
// as the code it would wrap into.
void CheckPersonAgainstTables(const SimulatorTables& tables, long race, long sex, long yearOfBirth,
                              PersonRules rules);

#endif
