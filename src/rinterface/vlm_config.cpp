// Configuration lists: the current settings ("intent") or those of the last
// completed run ("reproducibility"), optionally with debug information.
#include <Rcpp.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "rinterface/r_calls.h"
#include "rinterface/vlm_interface.h"
#include "rinterface/vlm_setting_rows.h"

namespace {

// Names and values in the order they are added.
class ListBuilder {
  public:
    void Add(const char* name, Rcpp::RObject value) {
        names_.push_back(name);
        values_.push_back(std::move(value));
    }
    Rcpp::List Build() const {
        Rcpp::List list(values_.size());
        for (std::size_t i = 0; i < values_.size(); ++i) list[i] = values_[i];
        list.names() = Rcpp::CharacterVector(names_.begin(), names_.end());
        return list;
    }

  private:
    std::vector<std::string> names_;
    // RObject protects each value from R's garbage collector while later values are still being
    // computed.
    std::vector<Rcpp::RObject> values_;
};

Rcpp::RObject Int(int value) { return Rcpp::IntegerVector::create(value); }
// An unset value stays in the list as an integer NA instead of being dropped, so R code finds the
// name in both cases.
Rcpp::RObject IntOrNA(bool present, int value) { return Int(present ? value : NA_INTEGER); }
Rcpp::RObject Chr(const std::string& value) { return Rcpp::CharacterVector::create(value); }
Rcpp::RObject ChrOrNA(const std::string& value) {
    if (value.empty()) return Rcpp::CharacterVector::create(NA_STRING);
    return Chr(value);
}

// Whole numbers in the integer range are exported as integers, anything else as
// doubles, so defaults and small seeds read back as integers.
Rcpp::RObject SeedsForList(const Rcpp::NumericVector& seeds) {
    for (double value : seeds) {
        if (!std::isfinite(value) || value != std::round(value) || value < -2147483648.0 ||
            value > 2147483647.0) {
            // An R vector has a single type, so one value that does not fit keeps them all as
            // doubles: next to 4000000000, a seed of 12345 stays a double too.
            return seeds;
        }
    }
    Rcpp::IntegerVector whole(seeds.size());
    for (R_xlen_t i = 0; i < seeds.size(); ++i) whole[i] = static_cast<int>(seeds[i]);
    return whole;
}

std::string Timestamp() {
    Rcpp::Function sysTime("Sys.time");
    Rcpp::Function format("format");
    // The clock is read while the list is being built, so the text gives the time of the export
    // and not that of the run.
    Rcpp::CharacterVector text = format(sysTime(), Rcpp::Named("format") = "%Y-%m-%d %H:%M:%S");
    return Rcpp::as<std::string>(text[0]);
}

// Velmora:::.vlm_package_repro_identity(core_version = , minimal = TRUE), evaluated
// so that a missing namespace or function is an error like any other.
Rcpp::RObject PackageReproIdentity() {
    // This inner call becomes the function part of the call below, so the namespace lookup itself
    // happens inside the guarded evaluation. The shields are needed because each further
    // allocation may start R's garbage collector.
    Rcpp::Shield<SEXP> function(Rf_lang3(Rf_install(":::"), Rf_install("Velmora"),
                                         Rf_install(".vlm_package_repro_identity")));
    Rcpp::Shield<SEXP> version(Rf_mkString(VLM_CORE_VERSION));
    Rcpp::Shield<SEXP> minimal(Rf_ScalarLogical(TRUE));
    Rcpp::Shield<SEXP> call(Rf_lang3(function, version, minimal));
    // CDR(call) is the cell of the first argument and CDDR(call) that of the second. The tags turn
    // them into named arguments, so R matches them by name and not by position.
    SET_TAG(CDR(call), Rf_install("core_version"));
    SET_TAG(CDDR(call), Rf_install("minimal"));
    Rcpp::RObject identity;
    // A failed lookup or an error inside the function gives an empty list, and the export goes on.
    if (!TryEvalInGlobalEnv(call, &identity)) return Rcpp::List();
    return identity;
}

std::string InstalledPackageVersion() {
    SEXP packageVersion = FindInAttached("package:utils", "packageVersion");
    // FindInAttached gives NULL when utils is not attached or lacks the function, and NULL fails
    // this test as well.
    if (!Rf_isFunction(packageVersion)) return "unknown";
    Rcpp::RObject version, text;
    if (!TryEvalInGlobalEnv(Rcpp::Language(Rcpp::Function(packageVersion), "Velmora"), &version)) {
        return "unknown";
    }
    // packageVersion() returns a classed list and not text, so as.character has to run before
    // FirstStringOr can read it.
    if (!TryEvalInGlobalEnv(Rcpp::Language(Rcpp::Function("as.character"), version), &text)) {
        return "unknown";
    }
    return FirstStringOr(text, "unknown");
}

std::string PackageSource() {
    Rcpp::Function systemFile = Rcpp::Environment::base_env()["system.file"];
    Rcpp::RObject folder;
    if (!TryEvalInGlobalEnv(Rcpp::Language(systemFile, "", Rcpp::Named("package") = "Velmora"),
                            &folder)) {
        return "unknown";
    }
    // system.file() returns an empty text for a package it cannot find, which FirstStringOr also
    // turns into "unknown".
    return FirstStringOr(folder, "unknown");
}

// R.version's "version.string" and "platform", both "unknown" if either is missing.
std::pair<std::string, std::string> RVersionAndPlatform() {
    const std::pair<std::string, std::string> unknown("unknown", "unknown");
    // Only the base environment's own frame is searched, so a user's variable named R.version is
    // not picked up.
    SEXP rVersion = Rf_findVarInFrame(R_BaseEnv, Rf_install("R.version"));
    if (TYPEOF(rVersion) != VECSXP) return unknown;
    Rcpp::List info(rVersion);
    if (!info.containsElementNamed("version.string") || !info.containsElementNamed("platform")) {
        return unknown;
    }
    SEXP version = info["version.string"];
    SEXP platform = info["platform"];
    // STRING_ELT needs a character vector with at least one entry, so both fields are checked
    // before either is read.
    if (TYPEOF(version) != STRSXP || TYPEOF(platform) != STRSXP || Rf_length(version) < 1 ||
        Rf_length(platform) < 1) {
        return unknown;
    }
    return {CHAR(STRING_ELT(version, 0)), CHAR(STRING_ELT(platform, 0))};
}

Rcpp::RObject MemoryUsage() {
    Rcpp::RObject usage, asList;
    // gc() runs a collection and returns a matrix, which as.list turns into one entry per cell.
    // The order of the tests matters: the as.list call is built only after the first evaluation
    // has filled `usage`.
    if (!TryEvalInGlobalEnv(Rcpp::Language(Rcpp::Function("gc")), &usage) ||
        !TryEvalInGlobalEnv(Rcpp::Language(Rcpp::Function("as.list"), usage), &asList) ||
        TYPEOF(asList) != VECSXP) {
        return Rcpp::List();
    }
    return asList;
}

}  // namespace

// The form of the row picks the case. Plain settings carry a pointer to the member to read, so
// they share a few cases, while forms with their own rule read named members. fromLastRun changes
// the segment count alone: the list then shows lastRunSegments, so a setting of -1 (auto) is not
// what gets exported.
Rcpp::RObject VLMInterface::listValue(const SettingRow& row, bool fromLastRun) const {
    switch (row.form) {
        case ListForm::kFormatVersion:
            return Chr("1.0");
        case ListForm::kText:
            return Chr(this->*row.text);
        case ListForm::kTextOrNA:
            return ChrOrNA(this->*row.text);
        case ListForm::kInteger:
        case ListForm::kIntentInteger:
            return Int(this->*row.integer);
        case ListForm::kSegments:
            return Int(fromLastRun ? lastRunSegments : this->*row.integer);
        case ListForm::kSeeds:
            return SeedsForList(get_current_seeds());
        case ListForm::kCohortYear:
            return IntOrNA(hasCohortYear, cohortYear);
        case ListForm::kFixedRepeat:
            return IntOrNA(hasFixedValues, fixedRepeat);
        case ListForm::kFixedRace:
            return IntOrNA(hasFixedValues, fixedRace);
        case ListForm::kFixedSex:
            return IntOrNA(hasFixedValues, fixedSex);
        case ListForm::kTimestamp:
            return Chr(Timestamp());
    }
    return R_NilValue;
}

// Walks the setting rows in their order, which becomes the field order of the R list, and then
// appends the extra fields. fromLastRun decides what is listed, while requireCompletedRun alone
// decides whether the lack of a completed run is an error, so a caller can ask for one without the
// other.
Rcpp::List VLMInterface::buildConfig(bool debug, bool fromLastRun, bool requireCompletedRun) const {
    if (requireCompletedRun && !lastRunCompleted) {
        Rcpp::stop(
            "No completed simulation is available to export reproducibility config. Run "
            "runSimFromFixedValues() or runSimFromDataFrame() first.");
    }
    ListBuilder list;
    for (const SettingRow& row : settingRows()) {
        // Such a setting is left out of a last-run list altogether, not shown as NA, so R code
        // must not expect its name there.
        if (row.form == ListForm::kIntentInteger && fromLastRun) continue;
        list.Add(row.name, listValue(row, fromLastRun));
    }
    if (fromLastRun) list.Add("package_repro", PackageReproIdentity());
    // The package, R version and memory details fall back to "unknown" or an empty list when R
    // cannot supply them, so a missing detail does not cost the caller the whole list.
    if (debug) {
        list.Add("rng_state_fingerprint", get_rng_state_fingerprint());
        list.Add("package_version", Chr(InstalledPackageVersion()));
        list.Add("package_source", Chr(PackageSource()));
        const std::pair<std::string, std::string> r = RVersionAndPlatform();
        list.Add("r_version", Chr(r.first));
        list.Add("platform", Chr(r.second));
        list.Add("memory_usage", MemoryUsage());
    }
    return list.Build();
}
