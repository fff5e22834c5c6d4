// What a worker sends back of a chunk's histories, packed to a third or less of
// the columns' size (the caller reads every byte of it, one job after
// another): each of the three ages in a byte; the CPD runs as a byte per
// person (how many runs it has) and an integer per run. A chunk with a value
// that does not fit is not packed (NULL) and travels as its columns.
#ifndef VELMORA_RINTERFACE_PACKED_HISTORIES_H
#define VELMORA_RINTERFACE_PACKED_HISTORIES_H

#include <Rcpp.h>

#include <cstdint>
#include <vector>

// `columns` holds smoking_initiation_age, smoking_cessation_age and
// age_at_death (integers of equal length): a raw vector of the three columns'
// bytes one after the other, or NULL.
SEXP PackAgesForR(Rcpp::List columns);
// `runs` holds person (from 1, in order, at most `persons`), from_age, to_age
// and cpd: list(counts = a raw vector of `persons` run counts, runs = an
// integer per run), or NULL.
SEXP PackRunsForR(Rcpp::List runs, double persons);

// The ages of `rows` persons packed by PackAgesForR(), refused unless they
// are 3 * `rows` bytes.
const Rbyte* PackedAges(SEXP packed, R_xlen_t rows);
// Those ages into the three columns (no R call: any thread).
void UnpackAges(const Rbyte* packed, R_xlen_t rows, int* initiation, int* cessation, int* death);

// The CPD runs of a chunk of `rows` persons as a worker sent them, packed by
// PackRunsForR() or as the columns person (from 1), from_age, to_age and cpd,
// read where they are (the R object is held meanwhile). Runs of persons out of
// order or outside the chunk, or anything else, are refused when it is made.
class ChunkRuns {
  public:
    ChunkRuns() = default;
    ChunkRuns(const Rcpp::List& runs, R_xlen_t rows);

    std::size_t size() const { return static_cast<std::size_t>(count_); }
    // Calls f(person, fromAge, toAge, cpd, count) for each person (from 0
    // within the chunk) that has runs, in order, with its runs as columns.
    template <typename F>
    void ForEachPerson(F&& f) const;
    // Writes the runs as columns, each person numbered `firstPerson` plus its
    // place in the chunk.
    void Write(R_xlen_t firstPerson, int* person, int* fromAge, int* toAge, int* cpd) const;

  private:
    Rcpp::List held_;
    R_xlen_t rows_ = 0;
    R_xlen_t count_ = 0;
    const Rbyte* counts_ = nullptr;  // packed: runs per person, then one integer per run
    const int* packed_ = nullptr;
    const int* person_ = nullptr;  // columns
    const int* fromAge_ = nullptr;
    const int* toAge_ = nullptr;
    const int* cpd_ = nullptr;
};

namespace packed_runs {
// The first age, the ages after it and the value of a packed run.
constexpr int kAgeBits = 7;
constexpr std::uint32_t kAgeMask = (1u << kAgeBits) - 1;
inline int FromAge(int packed) {
    return static_cast<int>(static_cast<std::uint32_t>(packed) & kAgeMask);
}
inline int ToAge(int packed) {
    const std::uint32_t bits = static_cast<std::uint32_t>(packed);
    return static_cast<int>((bits & kAgeMask) + (bits >> kAgeBits & kAgeMask));
}
inline int Cpd(int packed) {
    return static_cast<int>(static_cast<std::uint32_t>(packed) >> (2 * kAgeBits));
}
}  // namespace packed_runs

template <typename F>
void ChunkRuns::ForEachPerson(F&& f) const {
    if (counts_ != nullptr) {
        std::int32_t from[256], to[256], cpd[256];
        const int* run = packed_;
        for (R_xlen_t p = 0; p < rows_; ++p) {
            const int k = counts_[p];
            if (k == 0) continue;
            for (int j = 0; j < k; ++j, ++run) {
                from[j] = packed_runs::FromAge(*run);
                to[j] = packed_runs::ToAge(*run);
                cpd[j] = packed_runs::Cpd(*run);
            }
            f(p, from, to, cpd, static_cast<std::size_t>(k));
        }
        return;
    }
    for (R_xlen_t i = 0; i < count_;) {
        R_xlen_t end = i + 1;
        while (end < count_ && person_[end] == person_[i]) ++end;
        f(static_cast<R_xlen_t>(person_[i] - 1), fromAge_ + i, toAge_ + i, cpd_ + i,
          static_cast<std::size_t>(end - i));
        i = end;
    }
}

#endif
