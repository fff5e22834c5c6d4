// What a population run passes between its steps: the simulated ages and the
// table paths the run reads.
#ifndef VELMORA_RINTERFACE_RUN_DATA_H
#define VELMORA_RINTERFACE_RUN_DATA_H

#include <Rcpp.h>

#include <string>

#include "run/history_columns.h"

// The result columns of the simulated ages, allocated by R once with an entry
// per person and left unset: segments fill their own rows, and every row
// belongs to a segment.
struct SimulatedAges {
    explicit SimulatedAges(R_xlen_t persons)
        : initiation(Rcpp::no_init(persons)),
          cessation(Rcpp::no_init(persons)),
          death(Rcpp::no_init(persons)) {}
    Rcpp::IntegerVector initiation;
    Rcpp::IntegerVector cessation;
    Rcpp::IntegerVector death;
};

// The columns as the run layer writes them.
inline AgeColumns AgeColumnsOf(SimulatedAges& ages) {
    return AgeColumns{INTEGER(ages.initiation), INTEGER(ages.cessation), INTEGER(ages.death)};
}

struct TablePaths {
    std::string initiation;
    std::string cessation;
    std::string mortality;
    std::string cpd;
};

#endif
