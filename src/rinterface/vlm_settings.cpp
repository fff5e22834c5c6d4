// Construction, factory defaults and the validated run settings of VLMInterface.
#include <Rcpp.h>

#include <string>
#include <vector>

#include "platform/hardware.h"
#include "rinterface/r_console.h"
#include "rinterface/vlm_interface.h"
#include "rinterface/vlm_setting_rows.h"

// Asks R's system.file for each candidate folder in turn, so the more specific layouts must stay
// ahead of the general ones: "extdata" alone would also match a package that has "extdata/2018".
std::string find_default_data_path() {
    // The first layout that exists in the installed (or source) package wins.
    static const std::vector<std::vector<const char*>> kCandidates = {{"extdata", "2018"},
                                                                      {"inst", "extdata", "2018"},
                                                                      {"extdata"},
                                                                      {"inst", "extdata"},
                                                                      {"inputs", "default"}};
    Rcpp::Function systemFile = Rcpp::Environment::base_env()["system.file"];
    for (const std::vector<const char*>& parts : kCandidates) {
        // The call is assembled argument by argument because the number of path parts varies. The
        // first candidate becomes system.file("extdata", "2018", package = "Velmora").
        Rcpp::Language call(systemFile);
        for (const char* part : parts) call.push_back(part);
        call.push_back(Rcpp::Named("package") = "Velmora");
        std::string folder = Rcpp::as<std::string>(call.eval());
        // system.file returns an empty string, not an error, for a path that does not exist.
        if (!folder.empty()) return folder;
    }
    // Relative to the working directory, and returned without a test that it exists.
    return "./extdata/";
}

VLMInterface::VLMInterface() { reset_to_factory_defaults(); }

// Delegating first means the settings a list leaves out hold their factory defaults; an empty list
// leaves just those.
VLMInterface::VLMInterface(Rcpp::List config) : VLMInterface() {
    if (config.size() == 0) return;
    reset_to_factory_defaults();
    useConfig(config);
}

// Settings with a member pointer are reset from the rows, so a new one needs no change here. State
// without such a row is reset after the loop and must be added there by hand.
void VLMInterface::reset_to_factory_defaults() {
    for (const SettingRow& row : settingRows()) {
        if (row.text != nullptr) {
            // Only input_data_folder has a null default, so R is asked for the folder once per
            // reset.
            this->*row.text =
                row.textDefault != nullptr ? row.textDefault : find_default_data_path();
        } else if (row.integer != nullptr) {
            this->*row.integer = row.integerDefault;
        }
    }
    cpd_format = CpdFormat::Sparse;
    mt_seeds.clear();
    rngstream_seed.clear();
    clearLastRunRecord();
    hasCohortYear = false;
    cohortYear = 0;
    hasFixedValues = false;
    fixedRepeat = 0;
    fixedRace = 0;
    fixedSex = 0;
    pendingFixedCohort = false;
    pendingTables.reset();
}

// Shared by reset_to_factory_defaults and useConfig, so a record of a run made under earlier
// settings does not outlive them. The cohort year and fixed values are left to those callers.
void VLMInterface::clearLastRunRecord() {
    lastRunCompleted = false;
    lastRunSegments = -1;
    lastRunFixedCohort = false;
}

// Accepts -1 or any count from 1 up; under MersenneTwister just -1 and 1 pass. A refused value
// leaves the field as it was.
void VLMInterface::set_number_of_segments(int value) {
    if (value < -1 || value == 0) Rcpp::stop("number_of_segments must be -1 (auto) or >= 1");
    if (rng_strategy == kMersenneTwisterStrategy && value > 1) {
        Rcpp::stop(
            "MersenneTwister RNG cannot maintain IID properties with multiple segments. "
            "MersenneTwister is restricted to 1 segment. Use RngStream for multiple segments.");
    }
    number_of_segments = value;
}

void VLMInterface::set_num_threads(int value) {
    if (value < -1 || value == 0) {
        Rcpp::stop("num_threads must be -1 (auto), 1 (single-threaded), or > 1");
    }
    // This strategy refuses even -1, since automatic could mean several threads.
    if (rng_strategy == kMersenneTwisterStrategy) {
        if (value != 1) {
            Rcpp::stop(
                "MersenneTwister RNG requires single-threaded execution (num_threads = 1). Use "
                "RngStream for multi-threading.");
        }
        num_threads = 1;
        return;
    }
    const int cores = platform::HardwareThreads();
    // The automatic value -1 passes this test untouched. On 8 hardware threads, a request for 32
    // warns and continues as 8.
    if (value > cores) {
        const std::string count = std::to_string(cores);
        RaiseRWarning("num_threads=" + std::to_string(value) + " exceeds available cores (" +
                      count + "). Using " + count +
                      " threads. Using more threads than cores provides no benefit and may "
                      "cause instability.");
        value = cores;
    }
    // Tested after the cap, so a request already cut to 1 gives no second warning. The value is
    // still stored, because the segment count may change later.
    if (value != 1 && number_of_segments == 1) {
        RaiseRWarning(
            "num_threads > 1 or -1 (auto) has no effect when number_of_segments is 1. Consider "
            "number_of_segments = -1 (auto).");
    }
    num_threads = value;
}

// The parser writes straight into the member, and its result tells whether the text was a known
// format.
void VLMInterface::set_cpd_format(std::string value) {
    if (!ParseCpdFormat(value, &cpd_format)) {
        Rcpp::stop("cpd_format must be 'none', 'sparse', or 'legacy'. Provided: " + value);
    }
}

// Computes the path through tools::R_user_dir; the folder is not created here.
std::string VLMInterface::get_params_cache_dir() const {
    Rcpp::Function userDir = Rcpp::Environment::namespace_env("tools")["R_user_dir"];
    return Rcpp::as<std::string>(userDir("Velmora", "cache"));
}
