// The packed mortality risks (SimulatorTables::gdMortRisks): the never-smoker
// and current-smoker values of each age of the mortality table, two per age in
// the table's order, so the searches for the age of death read a third of the
// cache lines. Addressed as the table with its strides divided by
// kMortValuesPerRow / kMortRiskPairStride.
#ifndef VELMORA_ENGINE_MORTALITY_RISKS_H
#define VELMORA_ENGINE_MORTALITY_RISKS_H

#include "engine/smoking_simulator.h"

// Makes (or remakes) the packed risks of the table's final cells; a table with
// none leaves them null.
void PackMortalityRisks(SimulatorTables& tables);

// Where the searches read the risks of the ages from `cell` on (an index of the
// mortality table at an age's first value): the packed risks when the table
// has them, otherwise the table itself; the next age is `stride` values on.
struct MortalityRisksAt {
    const double* first;
    int stride;
};
inline MortalityRisksAt FindMortalityRisks(const SimulatorTables& t, long cell) {
    if (t.gdMortRisks != nullptr) {
        return {t.gdMortRisks + cell / kMortValuesPerRow * kMortRiskPairStride,
                kMortRiskPairStride};
    }
    return {t.gdMortProbs + cell, kMortValuesPerRow};
}

#endif
