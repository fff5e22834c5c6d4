/*
 * Evaluates R calls with errors reduced to a false result, looks a name up in one attached
 * environment, and reads a string from a result with a fallback, so that callers can go on when R
 * has no answer.
 */
#include "rinterface/r_calls.h"

bool TryEvalInGlobalEnv(SEXP call, Rcpp::RObject* result) {
    try {
        *result = Rcpp::Rcpp_eval(call, R_GlobalEnv);
        return true;
    } catch (const Rcpp::eval_error&) {
        return false;
    }
}

SEXP FindInAttached(const char* searchName, const char* name) {
    // The search path is a chain of enclosing environments. Starting at the parent of the global
    // environment leaves the user's own variables out.
    for (SEXP env = ENCLOS(R_GlobalEnv); env != R_EmptyEnv; env = ENCLOS(env)) {
        SEXP attachedName = Rf_getAttrib(env, R_NameSymbol);
        if (TYPEOF(attachedName) != STRSXP || Rf_length(attachedName) < 1) continue;
        if (std::string(CHAR(STRING_ELT(attachedName, 0))) != searchName) continue;
        SEXP value = Rf_findVarInFrame(env, Rf_install(name));
        if (value == R_UnboundValue) return R_NilValue;
        // Package bindings are often lazy-loading promises, and without forcing them the caller
        // would get the promise instead of, say, a function.
        if (TYPEOF(value) == PROMSXP) value = Rcpp::Rcpp_fast_eval(value, env);
        return value;
    }
    return R_NilValue;
}

std::string FirstStringOr(SEXP value, const std::string& fallback) {
    if (TYPEOF(value) != STRSXP || Rf_length(value) < 1) return fallback;
    SEXP first = STRING_ELT(value, 0);
    if (first == NA_STRING || CHAR(first)[0] == '\0') return fallback;
    return CHAR(first);
}
