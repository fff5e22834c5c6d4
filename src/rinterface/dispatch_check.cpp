// The checks of a population run, without the run: what R code runs before it
// sends the segments of a run to other R processes, so that a bad person or a
// missing table stops the call before anything is dispatched.
#include "rinterface/core_boundary.h"
#include "rinterface/module_functions.h"
#include "rinterface/person_columns.h"
#include "rinterface/shared_tables.h"
#include "rinterface/vlm_interface.h"

namespace {

// The engine behind an R VLMInterface object, found the way Rcpp's modules find
// it; anything else, or an object whose engine is gone (saved and loaded
// again), is refused rather than followed.
const VLMInterface& EngineOf(SEXP object) {
    if (!Rf_inherits(object, "Rcpp_VLMInterface")) {
        Rcpp::stop("engine must be a VLMInterface object");
    }
    const Rcpp::Environment fields(object);
    SEXP pointer = fields.get(".pointer");
    if (TYPEOF(pointer) != EXTPTRSXP || R_ExternalPtrAddr(pointer) == nullptr) {
        Rcpp::stop("This VLMInterface object has no engine (was it saved and loaded again?)");
    }
    return *static_cast<const VLMInterface*>(R_ExternalPtrAddr(pointer));
}

}  // namespace

void CheckPopulationPersons(SEXP engine, Rcpp::DataFrame persons) {
    const VLMInterface& vlm = EngineOf(engine);
    AtCoreBoundary([&] {
        vlm.isValidDataFrame(persons);
        const PersonColumns columns = ReadPersonColumns(persons);
        const SharedTables tables = LoadSharedTables(vlm.runTablePaths());
        CheckPersonsAgainstTables(tables.get(), columns);
    });
}
