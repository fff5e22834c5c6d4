/*
 * Turns the integer columns of a chunk's histories into compact R vectors and back. Packing takes
 * two passes: the values are tested first, and one misfit returns NULL before a packed value is
 * written. Reading back separates checking from copying: PackedAges and the ChunkRuns constructor
 * raise the R errors, after which UnpackAges and Write copy through plain pointers with no checks
 * of their own. The two directions must agree on the order of the age columns and on the bit
 * layout in packed_runs.
 */
#include "rinterface/packed_histories.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// Ages: a byte each, 255 for "did not happen" (-999).
constexpr int kNotHappened = -999;
// One below the byte that marks -999, so a real age can't be read back as that marker.
constexpr int kLargestPackedAge = 254;
constexpr Rbyte kNotHappenedByte = 255;

// Runs: the first age in 7 bits, the ages after it in 7, the value in 17.
constexpr int kRunAgeBits = packed_runs::kAgeBits;
// 127, which also bounds the difference of two ages from 0 to 127.
constexpr int kLargestRunAge = (1 << kRunAgeBits) - 1;
// 131071. The widths 7 + 7 + 17 make 31 bits, so the sign bit stays clear and a packed run is
// neither negative nor R's NA.
constexpr int kLargestPackedCpd = (1 << 17) - 1;

// A negative `rows` accepts any length, for the column that sets the length of the others. The
// pointer leads into the list's own vector and holds only while that vector is alive.
const int* IntegerColumn(const Rcpp::List& list, const char* name, R_xlen_t rows) {
    if (!list.containsElementNamed(name)) {
        Rcpp::stop(std::string("a chunk of the run has no column ") + name);
    }
    SEXP column = list[name];
    if (TYPEOF(column) != INTSXP || (rows >= 0 && Rf_xlength(column) != rows)) {
        Rcpp::stop(std::string("the column ") + name + " of a chunk of the run is not " +
                   (rows >= 0 ? std::to_string(rows) + " integers" : "integers"));
    }
    return INTEGER(column);
}

// R's NA is the smallest int, so it fails here like other negatives except -999.
bool PackableAge(int age) { return age == kNotHappened || (age >= 0 && age <= kLargestPackedAge); }

}  // namespace

SEXP PackAgesForR(Rcpp::List columns) {
    // Called for its type check alone: the length on the next line is then that of an integer
    // vector.
    IntegerColumn(columns, "smoking_initiation_age", -1);
    const R_xlen_t rows = Rf_xlength(columns["smoking_initiation_age"]);
    const int* ages[3] = {IntegerColumn(columns, "smoking_initiation_age", rows),
                          IntegerColumn(columns, "smoking_cessation_age", rows),
                          IntegerColumn(columns, "age_at_death", rows)};
    for (const int* column : ages) {
        for (R_xlen_t i = 0; i < rows; ++i) {
            if (!PackableAge(column[i])) return R_NilValue;
        }
    }
    // The bytes start unset; the loops below fill all 3 * rows of them.
    Rcpp::RawVector packed(Rcpp::no_init(3 * rows));
    Rbyte* out = RAW(packed);
    for (const int* column : ages) {
        for (R_xlen_t i = 0; i < rows; ++i) {
            out[i] = column[i] == kNotHappened ? kNotHappenedByte : static_cast<Rbyte>(column[i]);
        }
        out += rows;
    }
    return packed;
}

const Rbyte* PackedAges(SEXP packed, R_xlen_t rows) {
    if (TYPEOF(packed) != RAWSXP || Rf_xlength(packed) != 3 * rows) {
        Rcpp::stop("the packed ages of a chunk of the run are not " + std::to_string(3 * rows) +
                   " bytes");
    }
    return RAW(packed);
}

// The order of this list must match that of `ages` in PackAgesForR, since nothing in the bytes
// tells the columns apart.
void UnpackAges(const Rbyte* in, R_xlen_t rows, int* initiation, int* cessation, int* death) {
    for (int* column : {initiation, cessation, death}) {
        for (R_xlen_t i = 0; i < rows; ++i) {
            column[i] = in[i] == kNotHappenedByte ? kNotHappened : static_cast<int>(in[i]);
        }
        in += rows;
    }
}

SEXP PackRunsForR(Rcpp::List runs, double persons) {
    // Written as a negated condition so that NaN, which fails every comparison, is refused too.
    if (!(persons >= 0 && std::floor(persons) == persons)) {
        Rcpp::stop("persons must be a whole number, 0 or more");
    }
    const R_xlen_t rows = static_cast<R_xlen_t>(persons);
    IntegerColumn(runs, "person", -1);
    const R_xlen_t count = Rf_xlength(runs["person"]);
    const int* person = IntegerColumn(runs, "person", count);
    const int* from = IntegerColumn(runs, "from_age", count);
    const int* to = IntegerColumn(runs, "to_age", count);
    const int* cpd = IntegerColumn(runs, "cpd", count);
    // Must start at zero, because the loop below counts up in it; a person without runs keeps 0.
    Rcpp::RawVector counts(rows);
    Rbyte* perPerson = RAW(counts);
    for (R_xlen_t i = 0; i < count; ++i) {
        // The range of person[i] is tested before it indexes perPerson. A person's 256th run does
        // not fit, as the count would wrap to 0.
        const bool fits = person[i] >= 1 && person[i] <= rows && from[i] >= 0 && to[i] >= from[i] &&
                          to[i] <= kLargestRunAge && cpd[i] >= 0 && cpd[i] <= kLargestPackedCpd &&
                          perPerson[person[i] - 1] < 255 && (i == 0 || person[i] >= person[i - 1]);
        if (!fits) return R_NilValue;
        ++perPerson[person[i] - 1];
    }
    Rcpp::IntegerVector packed(Rcpp::no_init(count));
    int* out = INTEGER(packed);
    for (R_xlen_t i = 0; i < count; ++i) {
        // Ages 20 to 29 at 15 a day give 20 + (9 << 7) + (15 << 14) = 246932.
        out[i] = static_cast<int>(static_cast<std::uint32_t>(from[i]) |
                                  static_cast<std::uint32_t>(to[i] - from[i]) << kRunAgeBits |
                                  static_cast<std::uint32_t>(cpd[i]) << (2 * kRunAgeBits));
    }
    return Rcpp::List::create(Rcpp::Named("counts") = counts, Rcpp::Named("runs") = packed);
}

// The element "counts" decides which form is read, and counts_ stays null for plain columns, which
// the other methods test. held_ keeps the R vectors alive behind the raw pointers.
ChunkRuns::ChunkRuns(const Rcpp::List& runs, R_xlen_t rows) : held_(runs), rows_(rows) {
    if (runs.containsElementNamed("counts")) {
        SEXP counts = runs["counts"];
        if (TYPEOF(counts) != RAWSXP || Rf_xlength(counts) != rows) {
            Rcpp::stop("the packed runs of a chunk of the run do not count its " +
                       std::to_string(rows) + " persons");
        }
        counts_ = RAW(counts);
        IntegerColumn(runs, "runs", -1);
        count_ = Rf_xlength(runs["runs"]);
        packed_ = INTEGER(runs["runs"]);
        // Write and ForEachPerson advance through the runs by these counts, so a sum other than
        // count_ would take them past the end or leave runs out.
        R_xlen_t listed = 0;
        for (R_xlen_t p = 0; p < rows; ++p) listed += counts_[p];
        if (listed != count_) Rcpp::stop("the packed runs of a chunk of the run are not its runs");
        return;
    }
    IntegerColumn(runs, "person", -1);
    count_ = Rf_xlength(runs["person"]);
    person_ = IntegerColumn(runs, "person", count_);
    fromAge_ = IntegerColumn(runs, "from_age", count_);
    toAge_ = IntegerColumn(runs, "to_age", count_);
    cpd_ = IntegerColumn(runs, "cpd", count_);
    for (R_xlen_t i = 0; i < count_; ++i) {
        // Order matters because ForEachPerson finds a person's runs as neighbours with equal
        // numbers.
        if (person_[i] < 1 || person_[i] > rows || (i > 0 && person_[i] < person_[i - 1])) {
            Rcpp::stop(
                "the cigarettes-per-day runs of a chunk of the run are not of its persons, in "
                "their order");
        }
    }
}

// Each output needs room for size() integers.
void ChunkRuns::Write(R_xlen_t firstPerson, int* person, int* fromAge, int* toAge, int* cpd) const {
    if (counts_ == nullptr) {
        for (R_xlen_t i = 0; i < count_; ++i) {
            // With firstPerson 1001, person 3 of the chunk becomes 1003.
            person[i] = static_cast<int>(person_[i] - 1 + firstPerson);
        }
        std::memcpy(fromAge, fromAge_, sizeof(int) * static_cast<std::size_t>(count_));
        std::memcpy(toAge, toAge_, sizeof(int) * static_cast<std::size_t>(count_));
        std::memcpy(cpd, cpd_, sizeof(int) * static_cast<std::size_t>(count_));
        return;
    }
    // One column at a time: each loop streams through memory and vectorises.
    R_xlen_t i = 0;
    // Counts 2, 0, 1 with firstPerson 1 write 1, 1, 3.
    for (R_xlen_t p = 0; p < rows_; ++p) {
        const int value = static_cast<int>(p + firstPerson);
        for (int k = counts_[p]; k > 0; --k) person[i++] = value;
    }
    for (R_xlen_t j = 0; j < count_; ++j) fromAge[j] = packed_runs::FromAge(packed_[j]);
    for (R_xlen_t j = 0; j < count_; ++j) toAge[j] = packed_runs::ToAge(packed_[j]);
    for (R_xlen_t j = 0; j < count_; ++j) cpd[j] = packed_runs::Cpd(packed_[j]);
}
