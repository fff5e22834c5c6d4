// The checks of a population run, without the run: what R code runs before it
// sends the segments of a run to other R processes, so that a bad person or a
// missing table stops the call before anything is dispatched.
#include "rinterface/core_boundary.h"
#include "rinterface/engine_of.h"
#include "rinterface/held_tables.h"
#include "rinterface/module_functions.h"
#include "rinterface/person_columns.h"
#include "rinterface/shared_tables.h"
#include "rinterface/vlm_interface.h"

void CheckPopulationPersons(SEXP engine, Rcpp::DataFrame persons, SEXP tables) {
    const VLMInterface& vlm = EngineOf(engine);
    AtCoreBoundary([&] {
        vlm.isValidDataFrame(persons);
        const PersonColumns columns = ReadPersonColumns(persons);
        // The tables are asked for only once the data frame has passed, as a run does.
        const SharedTables loaded = Rf_isNull(tables) ? LoadSharedTables(vlm.runTablePaths())
                                                      : RetainHeldTables(Rcpp::Function(tables)());
        CheckPersonsAgainstTables(*loaded, columns);
    });
}
