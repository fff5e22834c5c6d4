// Tables kept between runs, and the module function that loads them.
#include "rinterface/held_tables.h"

#include <string>
#include <utility>

#include "platform/console.h"
#include "rinterface/core_boundary.h"
#include "rinterface/engine_of.h"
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
    return SharedTables::Retain(data);
}

SEXP LoadRunTables(SEXP engine) {
    const VLMInterface& vlm = EngineOf(engine);
    // The R object comes first: no R allocation error can then strand the tables.
    Rcpp::RObject held(R_MakeExternalPtr(nullptr, R_NilValue, R_NilValue));
    R_RegisterCFinalizerEx(held, ReleaseHeldTables, TRUE);
    held.attr("class") = kHeldTablesClass;
    // What reading the tables says (rows skipped, say) is kept for R to give as
    // a message, not written on the console.
    std::string notes;
    SharedTables tables = AtCoreBoundary([&] {
        platform::TextRecorder recorder(platform::Stream::Err, notes, true);
        return LoadSharedTables(vlm.runTablePaths());
    });
    held.attr("notes") = notes;
    // A reference of the pointer's own; `tables` gives up its reference on the way out.
    tables->retain();
    R_SetExternalPtrAddr(held, tables.get());
    return held;
}
