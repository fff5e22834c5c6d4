// Persons as they travel to the workers of a run: one R integer per person,
// holding the race, sex and year of birth of a person the run's tables have
// taken (each then fits 16 bits), a third of the three columns it comes from.
#ifndef VELMORA_RINTERFACE_PACKED_PERSONS_H
#define VELMORA_RINTERFACE_PACKED_PERSONS_H

#include <Rcpp.h>

// Rows from .. to - 1 of checked columns, given by their values, packed into
// `out` (one integer per row). False when a value does not fit (a person no
// table could take), which is never wrapped. No R call: any thread.
bool PackPersonRows(const int* race, const int* sex, const int* yearOfBirth, R_xlen_t from,
                    R_xlen_t to, int* out);

// The three columns again, as R integers: race, sex and birth_cohort.
Rcpp::List UnpackPersonsForR(Rcpp::IntegerVector packed);

#endif
