// The cigarettes_per_day column of an in-memory run. The persons' text keys are
// kept in a fixed staging area and moved into the R character vector in
// batches; each batch runs under unwind protection, so an R allocation error
// unwinds the run's C++ frames (simulator, strategy, tables) instead of jumping
// over them. Many persons share a text: a key the column has stored before
// takes the same R string again from the column's own index, fetched ahead of
// use; only the text of a new key is written out, for R to make its string.
#ifndef VELMORA_RINTERFACE_CPD_TEXT_COLUMN_H
#define VELMORA_RINTERFACE_CPD_TEXT_COLUMN_H

#include <Rcpp.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "rinterface/charsxp_index.h"

class CpdTextColumn {
  public:
    // A character vector of `rows` empty texts.
    explicit CpdTextColumn(R_xlen_t rows);
    CpdTextColumn(const CpdTextColumn&) = delete;
    CpdTextColumn& operator=(const CpdTextColumn&) = delete;

    // Room for one text key of up to kCpdTextKeyCapacity words.
    std::uint64_t* Reserve();
    // The key of `words` words just written at Reserve() is the text of `row`
    // (none: the row keeps its empty text).
    void Commit(R_xlen_t row, int words);
    // Moves every staged text into the vector.
    void Flush();
    // The filled vector (flushes first).
    Rcpp::CharacterVector Column();

  private:
    struct Entry {
        R_xlen_t row;
        std::size_t offset;
        int words;
        std::uint64_t hash;
    };
    static SEXP StoreBatch(void* column);

    Rcpp::CharacterVector texts_;
    CharsxpIndex index_;  // the strings stored in texts_
    std::unique_ptr<std::uint64_t[]> staging_;
    std::size_t used_ = 0;          // words
    std::unique_ptr<char[]> text_;  // the text of a new key
    std::unique_ptr<Entry[]> entries_;
    std::size_t entryCount_ = 0;
};

#endif
