// A run's tables, loaded once into a shared record whose reference the run
// holds until it ends: normal end, engine error, R error or user interrupt.
#ifndef VELMORA_RINTERFACE_SHARED_TABLES_H
#define VELMORA_RINTERFACE_SHARED_TABLES_H

#include "engine/smoking_simulator.h"
#include "rinterface/run_data.h"

// Loads the four tables once; loader errors pass on as SimException.
inline SharedTables LoadSharedTables(const TablePaths& paths) {
    return SharedTables(
        Smoking_Simulator::CreateSharedData(paths.initiation.c_str(), paths.cessation.c_str(),
                                            paths.mortality.c_str(), paths.cpd.c_str()));
}

#endif
