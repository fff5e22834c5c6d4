// The packed mortality risks (SimulatorTables::gdMortRisks): the never-smoker
// values of every age of the mortality table, in the table's order, then the
// current-smoker values in the same order. A search for the age of death under
// one smoking status thus reads consecutive values of that status alone, a
// sixth of the bytes of the table's rows. Each of the two planes is addressed
// as the table with its strides divided by kMortValuesPerRow.
#ifndef VELMORA_ENGINE_MORTALITY_RISKS_H
#define VELMORA_ENGINE_MORTALITY_RISKS_H

#include "engine/smoking_simulator.h"

// Makes (or remakes) the packed risks of the table's final cells; a table with
// none leaves them null.
void PackMortalityRisks(SimulatorTables& tables);

// Where the searches read the risks of the ages from `cell` on (an index of the
// mortality table at an age's first value): the packed risks when the table
// has them, otherwise the table itself; the next age's are `stride` values on.
struct MortalityRisksAt {
    const double* never;
    const double* current;
    int stride;
};
inline MortalityRisksAt FindMortalityRisks(const SimulatorTables& t, long cell) {
    if (t.gdMortRisks != nullptr) {
        const long plane = static_cast<long>(t.giMortRaceStride) * t.gwNumRaces / kMortValuesPerRow;
        const double* never = t.gdMortRisks + cell / kMortValuesPerRow;
        return {never, never + plane, 1};
    }
    return {t.gdMortProbs + cell + NEVER_SMOKER, t.gdMortProbs + cell + CURRENT_SMOKER,
            kMortValuesPerRow};
}

#endif
