/*
 * Joins four fixed table names to a folder and builds the engine on the resulting paths. TablesIn
 * returns the joined strings with their ownership; BuildFrontEndSimulator lends them to the
 * constructor as raw pointers, so the struct must outlive that call. The returned simulator
 * belongs to the caller.
 */
#include "legacy/front_end_tables.h"

#include "legacy/text_utils.h"

FrontEndTables TablesIn(const char* folder) {
    FrontEndTables tables;
    tables.init.reset(AssignFilename(folder, "initiation.csv"));
    tables.cess.reset(AssignFilename(folder, "cessation.csv"));
    tables.mort.reset(AssignFilename(folder, "ocm-excl-lung-cancer.csv"));
    tables.cpd.reset(AssignFilename(folder, "cpd.csv"));
    return tables;
}

Smoking_Simulator* BuildFrontEndSimulator(const FrontEndTables& tables, unsigned long initSeed,
                                          unsigned long cessSeed, unsigned long mortSeed,
                                          unsigned long indivSeed, short outputType,
                                          short cessationYear) {
    return new Smoking_Simulator(tables.init.get(), tables.cess.get(), tables.mort.get(),
                                 tables.cpd.get(), initSeed, cessSeed, mortSeed, indivSeed,
                                 outputType, cessationYear);
}
