// Calls into R whose failure the caller tolerates, and reading their results.
#ifndef VELMORA_RINTERFACE_R_CALLS_H
#define VELMORA_RINTERFACE_R_CALLS_H

#include <Rcpp.h>

#include <string>

// Evaluates `call` in R's global environment. Returns false, with nothing shown to
// the user, when the evaluation raised an R error; interrupts still propagate.
bool TryEvalInGlobalEnv(SEXP call, Rcpp::RObject* result);

// `name` from the attached environment `searchName` (e.g. "package:utils"), or
// R_NilValue when that environment is not attached or holds no such binding.
SEXP FindInAttached(const char* searchName, const char* name);

// First string of a character result; `fallback` for anything else, an empty
// vector, NA or the empty text.
std::string FirstStringOr(SEXP value, const std::string& fallback);

#endif
