// The checks of a population run, without the run: what R code runs before it
// sends the segments of a run to other R processes, so that a bad person or a
// missing table stops the call before anything is dispatched; and the persons
// packed for the journey, in the same call. The persons of each chunk are
// checked and packed on threads of their own: the caller's time before the
// first worker starts is the time every worker waits.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "platform/parallel_for.h"
#include "rinterface/core_boundary.h"
#include "rinterface/engine_of.h"
#include "rinterface/held_tables.h"
#include "rinterface/module_functions.h"
#include "rinterface/packed_persons.h"
#include "rinterface/person_columns.h"
#include "rinterface/shared_tables.h"
#include "rinterface/vlm_interface.h"

namespace {

// Consecutive rows of the persons: a chunk of a run, or a share of the check.
struct RowRange {
    R_xlen_t from;
    R_xlen_t to;
};

// The chunks of `chunkRows` rows (which must add up to the `persons`), or,
// without chunks, `threads` shares of about equal size.
std::vector<RowRange> RangesOf(SEXP chunkRows, R_xlen_t persons, int threads) {
    std::vector<RowRange> ranges;
    if (Rf_isNull(chunkRows)) {
        const R_xlen_t shares = std::max<R_xlen_t>(1, std::min<R_xlen_t>(threads, persons));
        for (R_xlen_t k = 0; k < shares; ++k) {
            ranges.push_back(RowRange{persons * k / shares, persons * (k + 1) / shares});
        }
        return ranges;
    }
    const Rcpp::NumericVector rows(chunkRows);
    R_xlen_t from = 0;
    for (double count : rows) {
        if (!(count >= 0 && std::floor(count) == count && count <= persons - from)) {
            Rcpp::stop("chunks must be whole numbers of rows, 0 or more, that add up to the " +
                       std::to_string(persons) + " persons");
        }
        ranges.push_back(RowRange{from, from + static_cast<R_xlen_t>(count)});
        from = ranges.back().to;
    }
    if (from != persons) {
        Rcpp::stop("chunks hold " + std::to_string(from) + " rows, the persons " +
                   std::to_string(persons));
    }
    return ranges;
}

}  // namespace

Rcpp::List PreparePopulationForR(SEXP engine, Rcpp::DataFrame persons, SEXP tables, SEXP chunks,
                                 int threads) {
    const VLMInterface& vlm = EngineOf(engine);
    return AtCoreBoundary([&] {
        vlm.requireEngineCessationYear();
        vlm.isValidDataFrame(persons);
        const PersonColumns columns = ReadPersonColumns(persons);
        // The tables are asked for only once the data frame has passed, as a run does.
        const SharedTables loaded = Rf_isNull(tables) ? LoadSharedTables(vlm.runTablePaths())
                                                      : RetainHeldTables(Rcpp::Function(tables)());
        const R_xlen_t n = columns.yearOfBirth.size();
        const std::vector<RowRange> ranges = RangesOf(chunks, n, threads);
        // Every R object and pointer is had here, on R's thread.
        const int* race = INTEGER(columns.race);
        const int* sex = INTEGER(columns.sex);
        const int* year = INTEGER(columns.yearOfBirth);
        Rcpp::List packed;
        std::vector<int*> out(ranges.size(), nullptr);
        if (!Rf_isNull(chunks)) {
            packed = Rcpp::List(ranges.size());
            for (std::size_t k = 0; k < ranges.size(); ++k) {
                packed[k] = Rcpp::IntegerVector(Rcpp::no_init(ranges[k].to - ranges[k].from));
                out[k] = INTEGER(packed[k]);
            }
        }

        // Each range: its first refused person, or its persons packed; and
        // whether a column holds a value other than the column's first.
        std::vector<R_xlen_t> refused(ranges.size());
        std::vector<char> unpackable(ranges.size(), 0);
        std::atomic<bool> varies[3] = {false, false, false};
        const int* values[3] = {race, sex, year};
        platform::ParallelFor(ranges.size(), threads, [&](std::size_t k) {
            const RowRange r = ranges[k];
            refused[k] = FirstRefusedPerson(*loaded, race, sex, year, r.from, r.to);
            if (refused[k] < r.to) return;
            if (out[k] != nullptr) {
                unpackable[k] = !PackPersonRows(race, sex, year, r.from, r.to, out[k]);
            }
            for (int c = 0; c < 3; ++c) {
                const int* v = values[c];
                for (R_xlen_t i = r.from; i < r.to && !varies[c].load(); ++i) {
                    if (v[i] != v[0]) varies[c] = true;
                }
            }
        });
        // The first person refused overall is the first of the first range that refuses one.
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            if (refused[k] < ranges[k].to) RefusePerson(*loaded, columns, refused[k]);
            if (unpackable[k]) {
                Rcpp::stop("The persons of rows " + std::to_string(ranges[k].from + 1) + " to " +
                           std::to_string(ranges[k].to) +
                           " have codes no run's tables take: they cannot be sent to a worker");
            }
        }
        // The person columns the one-machine result keeps (empty columns too).
        Rcpp::LogicalVector varying =
            Rcpp::LogicalVector::create(Rcpp::Named("race") = n == 0 || varies[0].load(),
                                        Rcpp::Named("sex") = n == 0 || varies[1].load(),
                                        Rcpp::Named("birth_cohort") = n == 0 || varies[2].load());
        return Rcpp::List::create(Rcpp::Named("persons") = Rf_isNull(chunks)
                                                               ? Rcpp::RObject(R_NilValue)
                                                               : Rcpp::RObject(packed),
                                  Rcpp::Named("varying") = varying);
    });
}
