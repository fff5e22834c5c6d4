// The R entry points of the simulation runs. Overloads without a setting use
// its default; those with an output_file run with that file and put the
// property back afterwards, whatever the outcome.
#include <Rcpp.h>

#include <climits>
#include <string>
#include <utility>

#include "rinterface/core_boundary.h"
#include "rinterface/vlm_interface.h"

namespace {

// Only the data frame path needs this: runPopulation is given a list, so a null config becomes an
// empty one, while runFixedCohort is handed the Nullable as it is.
Rcpp::List ListOrEmpty(const Rcpp::Nullable<Rcpp::List>& config) {
    if (config.isNull()) return Rcpp::List();
    return Rcpp::List(config.get());
}

// Runs `run` with `field` set to `value`, and puts the kept value back after
// success and after failure alike.
template <typename Run>
Rcpp::RObject WithOutputFile(std::string& field, std::string value, Run&& run) {
    // `field` is a reference to the object's own property, so `run` sees the new value simply by
    // reading the property. The old text is moved out, not copied, and `kept` is its only holder
    // until one of the two paths below moves it back.
    std::string kept = std::move(field);
    field = std::move(value);
    try {
        // The result is held in a local so that the property can be restored between the end of
        // the run and the return.
        Rcpp::RObject result = run();
        field = std::move(kept);
        return result;
    } catch (...) {
        field = std::move(kept);
        // Rethrowing passes the same exception on, so the caller sees the run's own error and not
        // one made here.
        throw;
    }
}

}  // namespace

// Called at the start of a run, not when the property is set, so an out-of-range year can be
// stored but stops the run. 0 lies inside the range and passes. As an example of the wrap, 67536
// cut to 16 bits is 67536 - 65536 = 2000.
void VLMInterface::requireEngineCessationYear() const {
    // The engine holds the year in 16 bits; a wider value would run as another year.
    if (immediate_cessation_year < SHRT_MIN || immediate_cessation_year > SHRT_MAX) {
        Rcpp::stop(
            "immediate_cessation_year must be between -32768 and 32767 to run (0 means no "
            "immediate cessation). Provided: " +
            std::to_string(immediate_cessation_year));
    }
}

// Without an output_file argument the run uses whatever the property holds at that moment.
Rcpp::RObject VLMInterface::runSimFromFixedValues(int repeat, SEXP race, SEXP sex,
                                                  SEXP cohort_year) {
    return runSimFromFixedValues(repeat, race, sex, cohort_year, false, R_NilValue);
}

Rcpp::RObject VLMInterface::runSimFromFixedValues(int repeat, SEXP race, SEXP sex, SEXP cohort_year,
                                                  std::string output_file) {
    return runSimFromFixedValues(repeat, race, sex, cohort_year, false, R_NilValue,
                                 std::move(output_file));
}

// The fixed-value overloads all end here. The year check comes first, inside the same boundary as
// the run, so a refused year stops before runFixedCohort is entered. Capturing by reference is
// sound because the result is needed before this call can return.
Rcpp::RObject VLMInterface::runSimFromFixedValues(int repeat, SEXP race, SEXP sex, SEXP cohort_year,
                                                  bool attach_run_info,
                                                  Rcpp::Nullable<Rcpp::List> original_config) {
    return AtCoreBoundary([&] {
        requireEngineCessationYear();
        return runFixedCohort(repeat, race, sex, cohort_year, attach_run_info, original_config);
    });
}

// The parameter hides the property of the same name, which is why the property is written as
// this->output_file.
Rcpp::RObject VLMInterface::runSimFromFixedValues(int repeat, SEXP race, SEXP sex, SEXP cohort_year,
                                                  bool attach_run_info,
                                                  Rcpp::Nullable<Rcpp::List> original_config,
                                                  std::string output_file) {
    // The inner call passes no file, so it resolves to the overload without output_file and does
    // not recurse. That overload runs while the property holds the new file name.
    return WithOutputFile(this->output_file, std::move(output_file), [&] {
        return runSimFromFixedValues(repeat, race, sex, cohort_year, attach_run_info,
                                     original_config);
    });
}

Rcpp::RObject VLMInterface::runSimFromDataFrame(Rcpp::DataFrame df) {
    return runSimFromDataFrame(df, false, R_NilValue);
}

Rcpp::RObject VLMInterface::runSimFromDataFrame(Rcpp::DataFrame df, std::string output_file) {
    return runSimFromDataFrame(df, false, R_NilValue, std::move(output_file));
}

// A string in third place selects this overload, a nullable list the next one. The missing config
// is passed on as R_NilValue.
Rcpp::RObject VLMInterface::runSimFromDataFrame(Rcpp::DataFrame df, bool attach_run_info,
                                                std::string output_file) {
    return runSimFromDataFrame(df, attach_run_info, R_NilValue, std::move(output_file));
}

// The data frame overloads all end here, with the year check before runPopulation as for fixed
// values.
Rcpp::RObject VLMInterface::runSimFromDataFrame(Rcpp::DataFrame df, bool attach_run_info,
                                                Rcpp::Nullable<Rcpp::List> original_config) {
    return AtCoreBoundary([&] {
        requireEngineCessationYear();
        return runPopulation(df, attach_run_info, ListOrEmpty(original_config));
    });
}

Rcpp::RObject VLMInterface::runSimFromDataFrame(Rcpp::DataFrame df, bool attach_run_info,
                                                Rcpp::Nullable<Rcpp::List> original_config,
                                                std::string output_file) {
    // The swap surrounds the whole inner call, its year check included, so a refused year also
    // leaves the property as it was.
    return WithOutputFile(this->output_file, std::move(output_file), [&] {
        return runSimFromDataFrame(df, attach_run_info, original_config);
    });
}
