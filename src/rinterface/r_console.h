// R versions of the core's console and warning hooks, and the boundary helper
// that hands queued core warnings to R once control is back in binding code.
#ifndef VELMORA_RINTERFACE_R_CONSOLE_H
#define VELMORA_RINTERFACE_R_CONSOLE_H

#include <string>

void InstallRConsoleHooks();
void RemoveRConsoleHooks();

// Evaluates warning(text, call. = FALSE) in R's global environment, protected
// against R's long jumps (an R error becomes a C++ exception that Rcpp resumes).
void RaiseRWarning(const std::string& text);

// Evaluates message(text) in R's global environment, protected the same way.
void RaiseRMessage(const std::string& text);

// Emits queued core output and warnings; call on the way back to R.
void FlushCoreOutput();

#endif
