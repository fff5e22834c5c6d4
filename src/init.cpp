// Entry point of the package library: exactly one .Call routine, the module boot, and no
// dynamic symbol lookup. Also routes the core's console and warnings to R.
#include <R.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>

#include "rinterface/r_console.h"

extern "C" SEXP _rcpp_module_boot_VovazarEvizudade();

static const R_CallMethodDef kCallEntries[] = {
    {"_rcpp_module_boot_VovazarEvizudade",
     reinterpret_cast<DL_FUNC>(&_rcpp_module_boot_VovazarEvizudade), 0},
    {nullptr, nullptr, 0}};

extern "C" attribute_visible void R_init_Velmora(DllInfo* dll) {
    R_registerRoutines(dll, nullptr, kCallEntries, nullptr, nullptr);
    R_useDynamicSymbols(dll, FALSE);
    InstallRConsoleHooks();
}

extern "C" attribute_visible void R_unload_Velmora(DllInfo*) { RemoveRConsoleHooks(); }
