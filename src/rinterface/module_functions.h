// Functions of the VovazarEvizudade module beside the VLMInterface class: what
// the package's R code needs to run segments of one run in other R processes,
// to write tables the loaders read back exactly, and to examine cache paths.
#ifndef VELMORA_RINTERFACE_MODULE_FUNCTIONS_H
#define VELMORA_RINTERFACE_MODULE_FUNCTIONS_H

#include <Rcpp.h>

// The RngStream seed whose fresh strategy draws what a strategy from `seed`
// draws after `calls` calls of incrementSubstreams(): `seed` moved 4 * calls
// substreams on. The R caller has checked the values; anything else is refused.
Rcpp::NumericVector AdvanceRngStreamSeedForR(Rcpp::NumericVector seed, double calls);

// Refuses `persons` exactly as a population run of `engine` (an R VLMInterface
// object) would before its first segment: the data frame check, the tables
// (loaded from the engine's paths when `tables` is NULL, else the result of
// calling `tables`, an R function that returns tables from load_run_tables()),
// every person against those tables. Runs nothing.
void CheckPopulationPersons(SEXP engine, Rcpp::DataFrame persons, SEXP tables);

// The tables of `engine`'s paths, loaded once for the runs that follow (an R
// external pointer; loader errors pass on as R errors).
SEXP LoadRunTables(SEXP engine);

// engine$runSimFromDataFrame(persons) on `tables` instead of tables read afresh.
Rcpp::RObject RunPopulationOnTables(SEXP engine, SEXP tables, Rcpp::DataFrame persons);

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

#endif
