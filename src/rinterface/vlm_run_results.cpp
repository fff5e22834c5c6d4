// What a population run returns: the result data frame of an in-memory run,
// optionally wrapped with the configuration and run information that identify it.
#include <Rcpp.h>

#include <string>
#include <vector>

#include "rinterface/cpd_text_column.h"
#include "rinterface/person_columns.h"
#include "rinterface/run_data.h"
#include "rinterface/vlm_interface.h"

namespace {

// A checked person column holds its persons' codes unchanged; one without
// attributes is the result column as it is (R copies it before either changes),
// one with attributes is copied without them.
SEXP PersonColumn(const Rcpp::IntegerVector& checked) {
    if (ATTRIB(checked) == R_NilValue) return checked;
    return Rcpp::IntegerVector(checked.begin(), checked.end());
}

Rcpp::Function PackageFunction(const char* name) {
    return Rcpp::Environment::namespace_env("Velmora")[name];
}

Rcpp::List AsList(SEXP value) {
    if (TYPEOF(value) == VECSXP) return Rcpp::List(value);
    Rcpp::Function asList("as.list");
    return Rcpp::List(asList(value));
}

}  // namespace

Rcpp::DataFrame VLMInterface::inMemoryResult(const PersonColumns& given, const SimulatedAges& ages,
                                             CpdTextColumn* cpdTexts) {
    const bool sameCohort = AllEqual(given.yearOfBirth);
    hasCohortYear = sameCohort;
    cohortYear = sameCohort ? given.yearOfBirth[0] : 0;

    std::vector<std::string> names;
    Rcpp::List columns;
    const auto add = [&](const char* name, SEXP column) {
        names.push_back(name);
        columns.push_back(column);
    };
    if (!AllEqual(given.race)) add("race", PersonColumn(given.race));
    if (!AllEqual(given.sex)) add("sex", PersonColumn(given.sex));
    if (!sameCohort) add("birth_cohort", PersonColumn(given.yearOfBirth));
    add("smoking_initiation_age", ages.initiation);
    add("smoking_cessation_age", ages.cessation);
    add("age_at_death", ages.death);
    if (cpdTexts != nullptr) add("cigarettes_per_day", cpdTexts->Column());
    columns.names() = Rcpp::CharacterVector(names.begin(), names.end());
    Rcpp::Function asDataFrame("as.data.frame");
    return Rcpp::DataFrame(asDataFrame(columns));
}

Rcpp::RObject VLMInterface::finalizeSimOutput(Rcpp::DataFrame result, bool attach_run_info,
                                              const Rcpp::List& original_config) const {
    if (!attach_run_info) return result;
    // Both calls are evaluated in R's global environment; their errors pass on.
    const Rcpp::List repro =
        AsList(PackageFunction(".vlm_enrich_repro_config")(getReproConfig(false), result));
    const Rcpp::List runInfo = AsList(
        PackageFunction(".vlm_build_run_info")(Rcpp::Named("core_version") = VLM_CORE_VERSION));
    return Rcpp::List::create(
        Rcpp::Named("results") = result, Rcpp::Named("original_config") = original_config,
        Rcpp::Named("repro_config") = repro, Rcpp::Named("run_info") = runInfo);
}
