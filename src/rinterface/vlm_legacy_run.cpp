// The legacy configuration-file run reached from R. Everything about the run
// comes from the file; the engine object is neither read nor changed.
#include <Rcpp.h>

#include <string>

#include "legacy/run_web_version.h"
#include "platform/paths.h"
#include "rinterface/core_boundary.h"
#include "rinterface/r_console.h"
#include "rinterface/r_interrupt.h"
#include "rinterface/vlm_interface.h"

namespace {

// Between double quotes, with a backslash before every double quote and backslash.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

void VLMInterface::LegacyRunWebVersion(std::string path) {
    const std::string directory = platform::CurrentDirectory();
    Rcpp::Rcout << "Current working directory: " << Quoted(directory) << std::endl;
    Rcpp::Rcout << "Note: the input_data_folder is ignored with LegacyRunWebVersion because it "
                   "relies on the paths in the config file."
                << std::endl;
    const WebRunOutcome outcome = AtCoreBoundary([&] {
        ScopedRInterruptProbe probe;
        return RunWebVersionWithOutcome(path.c_str());
    });
    // The run has stopped cleanly; R then stops as on any interrupt.
    if (outcome.interrupted) throw Rcpp::internal::InterruptedException();
    // The method still returns NULL: the warning is how R code learns of the stop.
    if (!outcome.completed) RaiseRWarning("Configuration run failed: " + outcome.stopReason);
}
