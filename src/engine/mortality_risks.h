// The packed mortality risks (SimulatorTables::gdMortRisks): the never-smoker
// and current-smoker values of each age of the mortality table, two per age in
// the table's order, so the searches for the age of death read a third of the
// cache lines. Addressed as the table with its strides divided by
// kMortValuesPerRow / kMortRiskPairStride.
#ifndef VELMORA_ENGINE_MORTALITY_RISKS_H
#define VELMORA_ENGINE_MORTALITY_RISKS_H

#include "engine/simulator_tables.h"

// Makes (or remakes) the packed risks of the table's final cells; a table with
// none leaves them null.
void PackMortalityRisks(SimulatorTables& tables);

#endif
