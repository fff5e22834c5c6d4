// Table file names of the console front end, joined to a data folder.
#ifndef VELMORA_LEGACY_FRONT_END_TABLES_H
#define VELMORA_LEGACY_FRONT_END_TABLES_H

#include <memory>

#include "engine/smoking_simulator.h"

constexpr long kMaxSeed = 2147483647L;
constexpr int kErrorTextLimit = 1000;

struct FrontEndTables {
    std::unique_ptr<char[]> init, cess, mort, cpd;
};

FrontEndTables TablesIn(const char* folder);

// Engine on the folder's tables with Mersenne Twister seeds.
Smoking_Simulator* BuildFrontEndSimulator(const FrontEndTables& tables, unsigned long initSeed,
                                          unsigned long cessSeed, unsigned long mortSeed,
                                          unsigned long indivSeed, short outputType,
                                          short cessationYear);

#endif
