// The histories of a run whose parts were simulated in other R processes (the
// chunks of a run on future workers), put together on the caller as each
// part arrives, in any order: the ages written in place into the columns of
// the whole run; the cigarettes-per-day texts made once, from the runs of the
// listed ages that travelled instead of texts; or the runs kept, numbered by
// the rows of the whole run.
#ifndef VELMORA_RINTERFACE_HISTORY_ASSEMBLY_H
#define VELMORA_RINTERFACE_HISTORY_ASSEMBLY_H

#include <Rcpp.h>

#include <memory>
#include <string>
#include <vector>

#include "rinterface/packed_histories.h"
#include "run/cpd_format.h"

class CpdTextColumn;

class HistoryAssembly {
  public:
    // A run of `persons` persons whose result has cigarettes per day in
    // `format`: none, texts (the parts bring runs of the listed ages) or runs
    // (the parts bring runs while alive).
    HistoryAssembly(R_xlen_t persons, CpdFormat format);
    ~HistoryAssembly();
    HistoryAssembly(const HistoryAssembly&) = delete;
    HistoryAssembly& operator=(const HistoryAssembly&) = delete;

    // The part of `rows` rows from firstRow (from 0), as a worker sends it: its
    // ages packed (`ages`, rinterface/packed_histories.h) or as the three age
    // columns, and unless the format is none its `cpd_runs`, packed or as
    // columns. A part that overlaps another or does not fit the run is refused.
    void Add(R_xlen_t firstRow, R_xlen_t rows, const Rcpp::List& part);
    // The columns of the whole run, once every row has arrived: the ages and
    // `cigarettes_per_day` or `cpd_runs`.
    Rcpp::List Columns();

  private:
    struct Part {
        R_xlen_t firstRow;
        R_xlen_t rows;
        Rcpp::RawVector packedAges;  // unpacked when the columns are made
        const Rbyte* ages;           // its bytes, or null (ages copied in place)
        ChunkRuns runs;              // kept for a result of runs only
        R_xlen_t firstRun;           // where its runs begin in the result's
    };
    void StoreTexts(R_xlen_t firstRow, const ChunkRuns& runs);
    // Unpacks the parts' ages into the age columns and writes their runs into
    // `runs` (null: no runs), made for all of them.
    void FillParts(SEXP runs) const;
    static SEXP BuildColumns(void* assembly);

    R_xlen_t persons_;
    CpdFormat format_;
    Rcpp::IntegerVector initiation_, cessation_, death_;
    std::unique_ptr<CpdTextColumn> texts_;
    std::vector<Part> parts_;  // in row order
};

// Module functions on an assembly held by R (an external pointer).
SEXP HistoryAssemblyForR(double persons, std::string cpd);
void AssemblyAddForR(SEXP assembly, double first_row, double rows, Rcpp::List part);
Rcpp::List AssemblyColumnsForR(SEXP assembly);

#endif
