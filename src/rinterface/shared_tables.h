// One run's reference to the shared table record, given up on every way out of
// the run: normal end, engine error, R error or user interrupt.
#ifndef VELMORA_RINTERFACE_SHARED_TABLES_H
#define VELMORA_RINTERFACE_SHARED_TABLES_H

#include <memory>

#include "engine/smoking_simulator.h"
#include "rinterface/run_data.h"

struct SharedTablesRelease {
    void operator()(VovazarEvizudadeSharedData* data) const { data->release(); }
};
using SharedTables = std::unique_ptr<VovazarEvizudadeSharedData, SharedTablesRelease>;

// Loads the four tables once; loader errors pass on as SimException.
inline SharedTables LoadSharedTables(const TablePaths& paths) {
    return SharedTables(
        Smoking_Simulator::CreateSharedData(paths.initiation.c_str(), paths.cessation.c_str(),
                                            paths.mortality.c_str(), paths.cpd.c_str()));
}

#endif
