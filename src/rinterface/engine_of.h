// The engine behind an R VLMInterface object, for the module functions that
// take one: found the way Rcpp's modules find it; anything else, or an object
// whose engine is gone (saved and loaded again), is refused rather than followed.
#ifndef VELMORA_RINTERFACE_ENGINE_OF_H
#define VELMORA_RINTERFACE_ENGINE_OF_H

#include <Rcpp.h>

#include "rinterface/vlm_interface.h"

inline const VLMInterface& EngineOf(SEXP object) {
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

#endif
