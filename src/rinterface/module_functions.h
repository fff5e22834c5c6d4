// Functions of the VovazarEvizudade module beside the VLMInterface class: what
// the package's R code needs to run segments of one run in other R processes,
// to write tables the loaders read back exactly, to examine cache paths and to
// turn runs of cigarettes per day into a table by age.
#ifndef VELMORA_RINTERFACE_MODULE_FUNCTIONS_H
#define VELMORA_RINTERFACE_MODULE_FUNCTIONS_H

#include <Rcpp.h>

// The RngStream seed whose fresh strategy draws what a strategy from `seed`
// draws after `calls` calls of incrementSubstreams(): `seed` moved 4 * calls
// substreams on. The R caller has checked the values; anything else is refused.
Rcpp::NumericVector AdvanceRngStreamSeedForR(Rcpp::NumericVector seed, double calls);

// Refuses `persons` exactly as a population run of `engine` (an R VLMInterface
// object) would before its first segment: the immediate-cessation year, the
// data frame check, the tables (loaded from the engine's paths when `tables`
// is NULL, else the result of calling `tables`, an R function that returns
// tables from load_run_tables()), every person against those tables. Runs
// nothing; returns the persons packed (rinterface/packed_persons.h), a vector
// for each chunk of consecutive rows of `chunks` rows (NULL: none), and which
// of the three person columns vary. The persons are checked (and packed) on
// `threads` threads, with the messages and order of the run.
Rcpp::List PreparePopulationForR(SEXP engine, Rcpp::DataFrame persons, SEXP tables, SEXP chunks,
                                 int threads);

// The tables of `engine`'s paths, loaded once for the runs that follow (an R
// external pointer whose attribute "notes" holds what loading them said;
// loader errors pass on as R errors).
SEXP LoadRunTables(SEXP engine);

// Simulates `persons`, the rows of segments first_segment .. first_segment +
// segment_count - 1 (from 1) of a run of total_persons persons in `segments`
// segments, on `threads` threads, with the settings of `engine`, into a list
// of the history columns (and the CPD texts or runs of `cpd`; "listed_runs":
// the runs of every age the texts list, for a caller to make the texts of),
// the segment count and the notes of the run. NA for segments: PersonBoundSegmentCount;
// NA for the others: the whole run of the persons given. `tables`: NULL for
// the tables of the engine's paths, read now, or tables from load_run_tables().
Rcpp::List SimulateSegmentsForR(SEXP engine, Rcpp::DataFrame persons, double segments,
                                double first_segment, double segment_count, double total_persons,
                                int threads, std::string cpd, SEXP tables);

// The same run counted by calendar year instead of kept: `counting` (from the
// package's R code) gives the first year and the number of years, the age
// windows (lows, highs), the number of groups, each person's group (or NULL),
// the persons' weights (or NULL) and the unit of the run's weights. Returns
// the counts as limbs (six per cell, in the order of YearCountsLayout) and the
// notes of the run.
Rcpp::List CountSegmentsForR(SEXP engine, Rcpp::DataFrame persons, double segments,
                             double first_segment, double segment_count, double total_persons,
                             int threads, Rcpp::List counting);

// The unit of the run's weights (the exponent of its power of two) and their
// total, exact and rounded once.
Rcpp::List WeightScaleForR(Rcpp::NumericVector weights);

// Counts from their limbs (those of parts added limb by limb) in units of 2^unit.
Rcpp::NumericVector FinishCountsForR(Rcpp::NumericVector limbs, int unit);

// The segment count of a run of `persons` persons that states none.
double DefaultSegmentCount(double persons);

// Where segments first .. first + count - 1 (from 1) of a run of `persons`
// persons in `segments` segments begin (0-based rows) and how many persons
// each holds.
Rcpp::List SegmentSpans(double persons, double segments, double first, double count);

// The values the table loaders store for cell texts: -1 (no data) for "." and
// NA, else the number the loaders read.
Rcpp::NumericVector TableCellValuesForR(Rcpp::CharacterVector texts);

// One table row per matrix row: the codes, then the cells, joined by commas;
// each cell in the fewest characters the loaders read back to the same double,
// -1 as "." (no data).
Rcpp::CharacterVector TableRowsForR(Rcpp::IntegerMatrix codes, Rcpp::NumericMatrix cells);

// What stands at each path: "missing", "file" (a regular file), "link",
// "directory" or "other" (a device, a pipe, ...); with `followLinks`, what a
// link leads to instead of "link".
Rcpp::CharacterVector PathKindsForR(Rcpp::CharacterVector paths, bool followLinks);

// One row per person and age of smoking while alive, from runs of constant
// intensity (person from 1, from_age, to_age, cpd) and the persons' columns
// cessation, death (ages, -999 for never) and birth_cohort (NA: unknown): the
// ages from_age to to_age before quitting, before death and up to `lastYear`,
// as the columns row (the person; empty unless `withRow`), age and cpd, then
// each column of `carried` (one integer per person) repeated for its rows.
Rcpp::List ExpandCpdRunsForR(Rcpp::List runs, Rcpp::List persons, int lastYear, Rcpp::List carried,
                             bool withRow);

#endif
