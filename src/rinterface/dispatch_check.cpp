// The checks of a population run, without the run: what R code runs before it
// sends the segments of a run to other R processes, so that a bad person or a
// missing table stops the call before anything is dispatched; and the persons
// packed for the journey, in the same call.
#include "rinterface/core_boundary.h"
#include "rinterface/engine_of.h"
#include "rinterface/held_tables.h"
#include "rinterface/module_functions.h"
#include "rinterface/packed_persons.h"
#include "rinterface/person_columns.h"
#include "rinterface/shared_tables.h"
#include "rinterface/vlm_interface.h"

Rcpp::List PreparePopulationForR(SEXP engine, Rcpp::DataFrame persons, SEXP tables, SEXP chunks) {
    const VLMInterface& vlm = EngineOf(engine);
    return AtCoreBoundary([&] {
        vlm.requireEngineCessationYear();
        vlm.isValidDataFrame(persons);
        const PersonColumns columns = ReadPersonColumns(persons);
        // The tables are asked for only once the data frame has passed, as a run does.
        const SharedTables loaded = Rf_isNull(tables) ? LoadSharedTables(vlm.runTablePaths())
                                                      : RetainHeldTables(Rcpp::Function(tables)());
        CheckPersonsAgainstTables(*loaded, columns);
        // The person columns the one-machine result keeps.
        Rcpp::LogicalVector varying = Rcpp::LogicalVector::create(
            Rcpp::Named("race") = !AllEqual(columns.race),
            Rcpp::Named("sex") = !AllEqual(columns.sex),
            Rcpp::Named("birth_cohort") = !AllEqual(columns.yearOfBirth));
        const Rcpp::RObject packed =
            Rf_isNull(chunks) ? Rcpp::RObject(R_NilValue)
                              : Rcpp::RObject(PackPersons(columns, Rcpp::NumericVector(chunks)));
        return Rcpp::List::create(Rcpp::Named("persons") = packed,
                                  Rcpp::Named("varying") = varying);
    });
}
