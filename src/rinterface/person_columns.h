// Reading the person columns (race, sex, birth_cohort) of a population run's
// data frame, and checking the persons against the tables the run loaded.
#ifndef VELMORA_RINTERFACE_PERSON_COLUMNS_H
#define VELMORA_RINTERFACE_PERSON_COLUMNS_H

#include <Rcpp.h>

#include "engine/smoking_simulator.h"
#include "rinterface/run_data.h"

// The column `name` (which must exist) as R integers; columns of other types go
// through R's as.integer.
Rcpp::IntegerVector IntegerColumn(Rcpp::DataFrame& df, const char* name);

// The persons as 16-bit codes, after refusing the first row whose year of birth
// lies in no cohort (or above 2100), whose sex or race has no table entries, that
// combines race 1 with sex 1, or that the mortality table has no value for, with
// the engine's per-person messages. The values are judged before narrowing, so
// none wraps into a valid code.
PersonCodes CheckPersonsAgainstTables(VovazarEvizudadeSharedData* data,
                                      const Rcpp::IntegerVector& race,
                                      const Rcpp::IntegerVector& sex,
                                      const Rcpp::IntegerVector& yearOfBirth);

#endif
