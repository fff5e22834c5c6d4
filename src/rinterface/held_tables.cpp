// Tables kept between runs, and the module functions that load them and run
// a population on them.
#include "rinterface/held_tables.h"

#include <utility>

#include "rinterface/core_boundary.h"
#include "rinterface/module_functions.h"
#include "rinterface/shared_tables.h"
#include "rinterface/vlm_interface.h"

namespace {

constexpr const char* kHeldTablesClass = "vlm_tables";

void ReleaseHeldTables(SEXP pointer) {
    auto* data = static_cast<VovazarEvizudadeSharedData*>(R_ExternalPtrAddr(pointer));
    if (data == nullptr) return;
    R_ClearExternalPtr(pointer);
    data->release();
}

}  // namespace

SharedTables RetainHeldTables(SEXP held) {
    if (TYPEOF(held) != EXTPTRSXP || !Rf_inherits(held, kHeldTablesClass)) {
        Rcpp::stop("tables must be tables loaded by load_run_tables()");
    }
    auto* data = static_cast<VovazarEvizudadeSharedData*>(R_ExternalPtrAddr(held));
    if (data == nullptr) {
        Rcpp::stop("These tables are gone (were they saved and loaded again?)");
    }
    data->retain();
    return SharedTables(data);
}

VLMInterface& EngineOf(SEXP object) {
    if (!Rf_inherits(object, "Rcpp_VLMInterface")) {
        Rcpp::stop("engine must be a VLMInterface object");
    }
    const Rcpp::Environment fields(object);
    SEXP pointer = fields.get(".pointer");
    if (TYPEOF(pointer) != EXTPTRSXP || R_ExternalPtrAddr(pointer) == nullptr) {
        Rcpp::stop("This VLMInterface object has no engine (was it saved and loaded again?)");
    }
    return *static_cast<VLMInterface*>(R_ExternalPtrAddr(pointer));
}

SEXP LoadRunTables(SEXP engine) {
    const VLMInterface& vlm = EngineOf(engine);
    // The R object comes first: no R allocation error can then strand the tables.
    Rcpp::RObject held(R_MakeExternalPtr(nullptr, R_NilValue, R_NilValue));
    R_RegisterCFinalizerEx(held, ReleaseHeldTables, TRUE);
    held.attr("class") = kHeldTablesClass;
    SharedTables tables = AtCoreBoundary([&] { return LoadSharedTables(vlm.runTablePaths()); });
    R_SetExternalPtrAddr(held, tables.release());
    return held;
}

Rcpp::RObject RunPopulationOnTables(SEXP engine, SEXP tables, Rcpp::DataFrame persons) {
    VLMInterface& vlm = EngineOf(engine);
    return vlm.runSimFromDataFrameOn(persons, RetainHeldTables(tables));
}
