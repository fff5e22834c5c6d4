// The cigarettes_per_day column of an in-memory run. The run stages the
// persons' text keys in batches (run/history_columns.h); each batch is stored
// here, on the main thread, under unwind protection, so that an R allocation
// error unwinds the run's C++ frames (simulators, strategies, tables) instead
// of jumping over them. Many persons share a text: a key the column has stored
// before takes the same R string again from the column's own index, fetched
// ahead of use; only the text of a new key is written out, for R to make its
// string.
#ifndef VELMORA_RINTERFACE_CPD_TEXT_COLUMN_H
#define VELMORA_RINTERFACE_CPD_TEXT_COLUMN_H

#include <Rcpp.h>

#include <memory>

#include "rinterface/charsxp_index.h"
#include "run/history_columns.h"

class CpdTextColumn final : public CpdTextStore {
  public:
    // A character vector of `rows` empty texts.
    explicit CpdTextColumn(R_xlen_t rows);
    CpdTextColumn(const CpdTextColumn&) = delete;
    CpdTextColumn& operator=(const CpdTextColumn&) = delete;

    // The texts of the batch's keys into their rows.
    void Store(const CpdKeyBatch& batch) override;
    // The filled vector.
    Rcpp::CharacterVector Column() const { return texts_; }

  private:
    struct Storing {
        CpdTextColumn* column;
        const CpdKeyBatch* batch;
    };
    static SEXP StoreBatch(void* storing);

    Rcpp::CharacterVector texts_;
    CharsxpIndex index_;            // the strings stored in texts_
    std::unique_ptr<char[]> text_;  // the text of a new key
};

#endif
