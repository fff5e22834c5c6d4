// The fixed-cohort run: `repeat` persons of one race, sex and year of birth,
// checked against the loaded tables and handed to the population run.
#include <Rcpp.h>

#include <string>

#include "rinterface/person_columns.h"
#include "rinterface/shared_tables.h"
#include "rinterface/vlm_interface.h"

namespace {

// The request's value of `name` as R gave it: a single whole number, judged
// before any narrowing, with the data frame check's messages.
double RequestedValue(SEXP value, const char* name) {
    if (Rf_xlength(value) != 1) {
        Rcpp::stop("Expecting a single value: [extent=" + std::to_string(Rf_xlength(value)) + "].");
    }
    const double whole = WholeNumberColumn(value, name).At(0);
    if (ISNAN(whole)) RefuseValue(whole, name, 0, "");
    return whole;
}

// Refuses a request the tables have no entries for, naming what they have.
void CheckRequestAgainstTables(const VovazarEvizudadeSharedData& data, double race, double sex,
                               double cohortYear) {
    const int races = data.gwNumRaces;
    const int sexes = data.gwNumSexes;
    const int cohorts = data.gwNumCohorts;
    if (race < 0 || race >= races) {
        Rcpp::stop("Requested race value " + ValueText(race) +
                   " is not available in the loaded parameter set. Available race values are "
                   "0.." +
                   std::to_string(races - 1) + " (count=" + std::to_string(races) + ").");
    }
    if (sex < 0 || sex >= sexes) {
        Rcpp::stop("Requested sex value " + ValueText(sex) +
                   " is not available in the loaded parameter set. Available sex values are "
                   "0.." +
                   std::to_string(sexes - 1) + " (count=" + std::to_string(sexes) + ").");
    }
    for (int i = 0; i < cohorts; ++i) {
        if (data.gwYOBCohortStartYrs[i] <= cohortYear && cohortYear <= data.gwYOBCohortEndYrs[i]) {
            return;
        }
    }
    const int first = cohorts > 0 ? data.gwYOBCohortStartYrs[0] : NA_INTEGER;
    const int last = cohorts > 0 ? data.gwYOBCohortEndYrs[cohorts - 1] : NA_INTEGER;
    Rcpp::stop("Requested cohort_year " + ValueText(cohortYear) +
               " is not available in the loaded parameter set. Available cohort range is [" +
               std::to_string(first) + ", " + std::to_string(last) + "] across " +
               std::to_string(cohorts) + " cohort windows.");
}

Rcpp::List DefaultConfig(int repeat, short race, short sex, short cohortYear) {
    return Rcpp::List::create(Rcpp::Named("individuals") = Rcpp::IntegerVector::create(repeat),
                              Rcpp::Named("race") = Rcpp::IntegerVector::create(race),
                              Rcpp::Named("sex") = Rcpp::IntegerVector::create(sex),
                              Rcpp::Named("cohort_year") = Rcpp::IntegerVector::create(cohortYear));
}

// `repeat` identical rows; the population run reads the first three columns.
Rcpp::DataFrame HandOverFrame(int repeat, short race, short sex, short cohortYear) {
    Rcpp::List columns =
        Rcpp::List::create(Rcpp::Named("race") = Rcpp::IntegerVector(repeat, race),
                           Rcpp::Named("sex") = Rcpp::IntegerVector(repeat, sex),
                           Rcpp::Named("birth_cohort") = Rcpp::IntegerVector(repeat, cohortYear),
                           Rcpp::Named("smoking_initiation_age") = Rcpp::IntegerVector(repeat),
                           Rcpp::Named("smoking_cessation_age") = Rcpp::IntegerVector(repeat),
                           Rcpp::Named("age_at_death") = Rcpp::IntegerVector(repeat),
                           Rcpp::Named("cigarettes_per_day") = Rcpp::CharacterVector(repeat));
    columns.attr("row.names") = Rcpp::IntegerVector::create(NA_INTEGER, -repeat);
    columns.attr("class") = "data.frame";
    return Rcpp::DataFrame(columns);
}

}  // namespace

Rcpp::RObject VLMInterface::runFixedCohort(int repeat, SEXP race, SEXP sex, SEXP cohort_year,
                                           bool attach_run_info,
                                           const Rcpp::Nullable<Rcpp::List>& original_config) {
    if (repeat < 1) {
        Rcpp::stop("Requested repeat value " + std::to_string(repeat) +
                   " is invalid. repeat must be >= 1.");
    }
    // The values are judged as R gave them, so that none wraps into a valid code.
    const double raceValue = RequestedValue(race, "race");
    const double sexValue = RequestedValue(sex, "sex");
    const double cohortValue = RequestedValue(cohort_year, "cohort_year");
    // The run this request hands over to uses the same tables.
    pendingTables = LoadSharedTables(runTablePaths());
    try {
        CheckRequestAgainstTables(*pendingTables, raceValue, sexValue, cohortValue);
    } catch (...) {
        pendingTables.reset();
        throw;
    }
    // Inside the tables, each value fits the engine's 16 bits.
    const short raceCode = static_cast<short>(raceValue);
    const short sexCode = static_cast<short>(sexValue);
    const short cohortYear = static_cast<short>(cohortValue);
    const Rcpp::List config = original_config.isNull()
                                  ? DefaultConfig(repeat, raceCode, sexCode, cohortYear)
                                  : Rcpp::List(original_config.get());
    hasFixedValues = true;
    fixedRepeat = repeat;
    fixedRace = raceCode;
    fixedSex = sexCode;
    Rcpp::DataFrame handOver = HandOverFrame(repeat, raceCode, sexCode, cohortYear);
    pendingFixedCohort = true;
    return runPopulation(handOver, attach_run_info, config);
}
