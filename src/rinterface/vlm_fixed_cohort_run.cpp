// The fixed-cohort run: `repeat` persons of one race, sex and year of birth,
// checked against the loaded tables and handed to the population run.
#include <Rcpp.h>

#include <cstdio>

#include "rinterface/shared_tables.h"
#include "rinterface/vlm_interface.h"

namespace {

[[noreturn]] void Refuse(const char* format, int a, int b, int c, int d = 0) {
    char message[501];
    std::snprintf(message, sizeof message, format, a, b, c, d);
    Rcpp::stop(message);
}

// Refuses a request the tables have no entries for, naming what they have.
void CheckRequestAgainstTables(const VovazarEvizudadeSharedData& data, short race, short sex,
                               short cohortYear) {
    const int races = data.gwNumRaces;
    const int sexes = data.gwNumSexes;
    const int cohorts = data.gwNumCohorts;
    if (race < 0 || race >= races) {
        Refuse(
            "Requested race value %d is not available in the loaded parameter set. Available "
            "race values are 0..%d (count=%d).",
            race, races - 1, races);
    }
    if (sex < 0 || sex >= sexes) {
        Refuse(
            "Requested sex value %d is not available in the loaded parameter set. Available "
            "sex values are 0..%d (count=%d).",
            sex, sexes - 1, sexes);
    }
    for (int i = 0; i < cohorts; ++i) {
        if (data.gwYOBCohortStartYrs[i] <= cohortYear && cohortYear <= data.gwYOBCohortEndYrs[i]) {
            return;
        }
    }
    Refuse(
        "Requested cohort_year %d is not available in the loaded parameter set. Available "
        "cohort range is [%d, %d] across %d cohort windows.",
        cohortYear, cohorts > 0 ? data.gwYOBCohortStartYrs[0] : NA_INTEGER,
        cohorts > 0 ? data.gwYOBCohortEndYrs[cohorts - 1] : NA_INTEGER, cohorts);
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

Rcpp::RObject VLMInterface::runFixedCohort(int repeat, short race, short sex, short cohort_year,
                                           bool attach_run_info,
                                           const Rcpp::Nullable<Rcpp::List>& original_config) {
    if (repeat < 1) {
        Refuse("Requested repeat value %d is invalid. repeat must be >= 1.", repeat, 0, 0);
    }
    const Rcpp::List config = original_config.isNull()
                                  ? DefaultConfig(repeat, race, sex, cohort_year)
                                  : Rcpp::List(original_config.get());
    {
        // The population run loads the tables again for itself.
        const SharedTables tables = LoadSharedTables(runTablePaths());
        CheckRequestAgainstTables(*tables, race, sex, cohort_year);
    }
    hasFixedValues = true;
    fixedRepeat = repeat;
    fixedRace = race;
    fixedSex = sex;
    Rcpp::DataFrame handOver = HandOverFrame(repeat, race, sex, cohort_year);
    pendingFixedCohort = true;
    return runPopulation(handOver, attach_run_info, config);
}
