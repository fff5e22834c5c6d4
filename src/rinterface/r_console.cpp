#include "rinterface/r_console.h"

#include <Rcpp.h>
#include <R_ext/Print.h>

#include "platform/console.h"

namespace {

void RWrite(platform::Stream stream, const char* text, std::size_t length) {
    const int n = static_cast<int>(length);
    if (stream == platform::Stream::Out) {
        Rprintf("%.*s", n, text);
    } else {
        REprintf("%.*s", n, text);
    }
}

void RFlush(platform::Stream) { R_FlushConsole(); }

void RWarn(const char* text) { RaiseRWarning(text); }

}  // namespace

void InstallRConsoleHooks() {
    // Warnings wait in the core's queue until binding code flushes them, so that
    // an R condition handler never unwinds through engine frames.
    platform::InstallHooks(platform::ConsoleHooks{&RWrite, &RFlush, &RWarn, true});
}

void RemoveRConsoleHooks() { platform::ResetHooks(); }

void RaiseRWarning(const std::string& text) {
    Rcpp::Function warning("warning");
    warning(text, Rcpp::Named("call.") = false);
}

void RaiseRMessage(const std::string& text) {
    Rcpp::Function message("message");
    message(text);
}

void FlushCoreOutput() { platform::DrainPending(); }
