/*
 * Splits the mortality table's rows into two contiguous planes, never-smoker values and then
 * current-smoker values, in a buffer the tables hold; the values are copies, so it must run again
 * after the table's cells change.
 */
#include "engine/mortality_risks.h"

#include <cstddef>

#include "engine/smoking_simulator.h"

void PackMortalityRisks(SimulatorTables& t) {
    delete[] t.gdMortRisks;
    t.gdMortRisks = nullptr;
    if (t.gdMortProbs == nullptr || t.gwNumRaces < 1 || t.giMortRaceStride < 1) return;
    const std::size_t ages =
        static_cast<std::size_t>(t.giMortRaceStride) * t.gwNumRaces / kMortValuesPerRow;
    double* packed = new double[2 * ages];
    const double* row = t.gdMortProbs;
    for (std::size_t a = 0; a < ages; ++a, row += kMortValuesPerRow) {
        packed[a] = row[NEVER_SMOKER];
        packed[ages + a] = row[CURRENT_SMOKER];
    }
    t.gdMortRisks = packed;
}
