// A run's tables, loaded once into a shared record whose reference the run
// holds until it ends: normal end, engine error, R error or user interrupt.
#ifndef VELMORA_RINTERFACE_SHARED_TABLES_H
#define VELMORA_RINTERFACE_SHARED_TABLES_H

#include "engine/shared_tables.h"
#include "rinterface/run_data.h"

// Loads the four tables once; loader errors pass on as SimException.
inline SharedTables LoadSharedTables(const TablePaths& paths) {
    return SharedTables::Load(paths.initiation, paths.cessation, paths.mortality, paths.cpd);
}

#endif
