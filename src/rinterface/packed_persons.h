// Persons as they travel to the workers of a run: one R integer per person,
// holding the race, sex and year of birth of a person the run's tables have
// taken (each then fits 16 bits), a third of the three columns it comes from.
#ifndef VELMORA_RINTERFACE_PACKED_PERSONS_H
#define VELMORA_RINTERFACE_PACKED_PERSONS_H

#include <Rcpp.h>

#include "rinterface/person_columns.h"

// The checked columns packed, one integer per row, into one vector for each
// chunk of consecutive rows of `chunkRows` rows (which add up to the rows). A
// value that does not fit (a person no table could take) is refused, never
// wrapped.
Rcpp::List PackPersons(const PersonColumns& columns, const Rcpp::NumericVector& chunkRows);

// The three columns again, as R integers: race, sex and birth_cohort.
Rcpp::List UnpackPersonsForR(Rcpp::IntegerVector packed);

#endif
