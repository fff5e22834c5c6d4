/*
 * Puts the per-person results of a run, which arrive in parts, into columns for R. Add() checks
 * where a part belongs, copies plain ages at once or keeps packed ones, and turns the
 * cigarettes-per-day runs into texts or keeps them. Columns() requires the parts to cover the run,
 * has BuildColumns() make the R list and FillParts() write what was put off, on threads. These
 * steps meet in parts_, which stays sorted by first row. R owns an assembly through an external
 * pointer whose finalizer deletes it.
 */
#include "rinterface/history_assembly.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/hardware.h"
#include "platform/parallel_for.h"
#include "rinterface/cpd_text_column.h"
#include "run/cpd_text.h"
#include "run/history_columns.h"

namespace {

constexpr const char* kAssemblyClass = "vlm_history_assembly";
constexpr const char* kAgeNames[] = {"smoking_initiation_age", "smoking_cessation_age",
                                     "age_at_death"};
constexpr const char* kRunNames[] = {"person", "from_age", "to_age", "cpd"};

// Texts a batch of keys holds, and its room in words: as the in-memory runs'.
constexpr std::size_t kTextsPerBatch = std::size_t{1} << 14;
// Eight words a text on average: 131072 words over 16384 texts.
constexpr std::size_t kWordsPerBatch = std::size_t{1} << 17;

}  // namespace

HistoryAssembly::HistoryAssembly(R_xlen_t persons, CpdFormat format)
    : persons_(persons),
      format_(format),
      // Filled now (made while the caller waits for the workers), so that
      // their memory is in place when the parts come.
      initiation_(persons),
      cessation_(persons),
      death_(persons) {
    // For the other two formats texts_ stays null, and later code tests that pointer rather than
    // the format.
    if (format == CpdFormat::Sparse || format == CpdFormat::Legacy) {
        texts_ = std::make_unique<CpdTextColumn>(persons);
    }
}

// Defined here because the header only declares CpdTextColumn, and unique_ptr needs the complete
// type to delete it.
HistoryAssembly::~HistoryAssembly() = default;

void HistoryAssembly::Add(R_xlen_t firstRow, R_xlen_t rows, const Rcpp::List& part) {
    // Subtracting from persons_ instead of adding firstRow and rows avoids overflow; a firstRow
    // past the end makes the difference negative, which refuses any `rows`.
    if (firstRow < 0 || rows < 0 || rows > persons_ - firstRow) {
        Rcpp::stop("a part of the run holds rows past the run's " + std::to_string(persons_));
    }
    // Parts are kept in row order; a new one must fit between its neighbours.
    auto next = std::lower_bound(parts_.begin(), parts_.end(), firstRow,
                                 [](const Part& p, R_xlen_t row) { return p.firstRow < row; });
    // The two neighbours suffice because parts_ is sorted. With rows 0 to 9 and 20 to 29 held, 10
    // rows from row 10 fit (20 < 20 and 10 > 10 are both false), while 11 rows clash (20 < 21).
    const bool clashes =
        (next != parts_.end() && next->firstRow < firstRow + rows) ||
        (next != parts_.begin() && std::prev(next)->firstRow + std::prev(next)->rows > firstRow);
    if (clashes) Rcpp::stop("two parts of the run hold the same rows");

    // Everything is read and checked before anything is written.
    ChunkRuns runs;
    if (format_ != CpdFormat::None) {
        if (!part.containsElementNamed("cpd_runs") || TYPEOF(part["cpd_runs"]) != VECSXP) {
            Rcpp::stop("a part of the run has no cigarettes-per-day runs");
        }
        runs = ChunkRuns(part["cpd_runs"], rows);
    }
    // Declared outside the branch because `ages` points into this vector's bytes; the Part keeps
    // both, so R cannot collect the bytes before FillParts() reads them.
    Rcpp::RawVector packedAges;
    const Rbyte* ages = nullptr;
    if (part.containsElementNamed("ages")) {
        // Unpacked with the others' when the columns are made, on threads.
        packedAges = part["ages"];
        ages = PackedAges(packedAges, rows);
    } else {
        int* columns[3] = {INTEGER(initiation_) + firstRow, INTEGER(cessation_) + firstRow,
                           INTEGER(death_) + firstRow};
        for (int i = 0; i < 3; ++i) {
            // A missing column becomes R_NilValue and so fails the same type test as a column of
            // doubles.
            SEXP ages =
                part.containsElementNamed(kAgeNames[i]) ? SEXP(part[kAgeNames[i]]) : R_NilValue;
            if (TYPEOF(ages) != INTSXP || Rf_xlength(ages) != rows) {
                Rcpp::stop(std::string("the column ") + kAgeNames[i] +
                           " of a part of the run is not " + std::to_string(rows) + " integers");
            }
            std::memcpy(columns[i], INTEGER(ages), sizeof(int) * static_cast<std::size_t>(rows));
        }
    }
    if (texts_) StoreTexts(firstRow, runs);
    if (format_ != CpdFormat::Runs) runs = ChunkRuns();
    // Recorded last: a part refused above is not counted by Columns(), and its rows stay free for
    // another try. `next` is still valid, as parts_ has not changed since the search.
    parts_.insert(next, Part{firstRow, rows, packedAges, ages, std::move(runs), 0});
}

void HistoryAssembly::StoreTexts(R_xlen_t firstRow, const ChunkRuns& runs) {
    // The added 1 keeps the capacity above zero for a part without runs; a part of 20000 runs is
    // capped at 16384 texts.
    const std::size_t texts = std::min(runs.size() + 1, kTextsPerBatch);
    auto batch = std::make_unique<CpdKeyBatch>(0, texts, kWordsPerBatch);
    runs.ForEachPerson([&](R_xlen_t person, const std::int32_t* from, const std::int32_t* to,
                           const std::int32_t* cpd, std::size_t count) {
        // Reserve() supplies the space the key is written into, and Commit() then gets the key's
        // length. `person` counts within the part, so firstRow turns it into a row of the run.
        batch->Commit(firstRow + person,
                      CpdTextKeyOfRuns(from, to, cpd, count, format_, batch->Reserve()));
        if (batch->Full()) {
            texts_->Store(*batch);
            batch = std::make_unique<CpdKeyBatch>(0, texts, kWordsPerBatch);
        }
    });
    // Stores the last, partly filled batch; Store() returns at once if it is empty.
    texts_->Store(*batch);
}

Rcpp::List HistoryAssembly::Columns() {
    // Add() lets no two parts share a row or pass the end, so a sum equal to persons_ means that
    // no row is missing.
    R_xlen_t covered = 0;
    for (const Part& p : parts_) covered += p.rows;
    if (covered != persons_) {
        Rcpp::stop("the run's parts hold " + std::to_string(covered) + " of its " +
                   std::to_string(persons_) + " persons");
    }
    R_xlen_t runs = 0;
    // A running sum gives each part its own stretch: parts of 3, 0 and 5 runs begin at 0, 3 and 3,
    // of 8 in total.
    for (Part& p : parts_) {
        p.firstRun = runs;
        runs += static_cast<R_xlen_t>(p.runs.size());
    }
    const Rcpp::List columns(Rcpp::unwindProtect(&HistoryAssembly::BuildColumns, this));
    FillParts(format_ == CpdFormat::Runs ? SEXP(columns["cpd_runs"]) : R_NilValue);
    return columns;
}

// All the R pointers are taken before the threads start. Parts without packed ages are skipped
// below, since Add() has already copied theirs.
void HistoryAssembly::FillParts(SEXP runs) const {
    int* ages[3] = {INTEGER(initiation_), INTEGER(cessation_), INTEGER(death_)};
    int* out[4] = {nullptr, nullptr, nullptr, nullptr};
    if (!Rf_isNull(runs)) {
        for (int c = 0; c < 4; ++c) out[c] = INTEGER(VECTOR_ELT(runs, c));
    }
    // Each part goes to its own stretch of the columns: no R call is made
    // there, only memory written.
    platform::ParallelFor(
        parts_.size(), std::min(platform::HardwareThreads(), 8), [&](std::size_t k) {
            const Part& p = parts_[k];
            if (p.ages != nullptr) {
                UnpackAges(p.ages, p.rows, ages[0] + p.firstRow, ages[1] + p.firstRow,
                           ages[2] + p.firstRow);
            }
            if (out[0] != nullptr) {
                // Numbered by the rows of the whole run, from 1.
                p.runs.Write(p.firstRow + 1, out[0] + p.firstRun, out[1] + p.firstRun,
                             out[2] + p.firstRun, out[3] + p.firstRun);
            }
        });
}

// Each new vector is put into a protected one before the next allocation, so R cannot collect it;
// the two UNPROTECT calls balance the four PROTECTs of a result with runs.
SEXP HistoryAssembly::BuildColumns(void* what) {
    // Nothing in here throws: no C++ exception may cross R's frames.
    HistoryAssembly& a = *static_cast<HistoryAssembly*>(what);
    const bool cpd = a.format_ != CpdFormat::None;
    SEXP result = PROTECT(Rf_allocVector(VECSXP, cpd ? 4 : 3));
    SEXP names = PROTECT(Rf_allocVector(STRSXP, cpd ? 4 : 3));
    SEXP ages[3] = {a.initiation_, a.cessation_, a.death_};
    for (int i = 0; i < 3; ++i) {
        SET_VECTOR_ELT(result, i, ages[i]);
        SET_STRING_ELT(names, i, Rf_mkChar(kAgeNames[i]));
    }
    if (a.texts_) {
        SET_VECTOR_ELT(result, 3, a.texts_->Column());
        SET_STRING_ELT(names, 3, Rf_mkChar("cigarettes_per_day"));
    } else if (cpd) {
        R_xlen_t total = 0;
        for (const Part& p : a.parts_) total += static_cast<R_xlen_t>(p.runs.size());
        // Rf_allocVector leaves integers unset, so these columns must not reach R before
        // FillParts() has written them.
        SEXP runs = PROTECT(Rf_allocVector(VECSXP, 4));
        SEXP runNames = PROTECT(Rf_allocVector(STRSXP, 4));
        for (int i = 0; i < 4; ++i) {
            // Filled after, by WriteRuns.
            SET_VECTOR_ELT(runs, i, Rf_allocVector(INTSXP, total));
            SET_STRING_ELT(runNames, i, Rf_mkChar(kRunNames[i]));
        }
        Rf_setAttrib(runs, R_NamesSymbol, runNames);
        SET_VECTOR_ELT(result, 3, runs);
        SET_STRING_ELT(names, 3, Rf_mkChar("cpd_runs"));
        UNPROTECT(2);
    }
    Rf_setAttrib(result, R_NamesSymbol, names);
    UNPROTECT(2);
    return result;
}

namespace {

HistoryAssembly& AssemblyOf(SEXP assembly) {
    // The type is tested first, so the address is read only from an external pointer; that address
    // is null after a save and load.
    if (TYPEOF(assembly) != EXTPTRSXP || !Rf_inherits(assembly, kAssemblyClass) ||
        R_ExternalPtrAddr(assembly) == nullptr) {
        Rcpp::stop("assembly must be what history_assembly() returned, in this session");
    }
    return *static_cast<HistoryAssembly*>(R_ExternalPtrAddr(assembly));
}

// Also runs for a pointer that never got its assembly, because the constructor threw: deleting
// null does nothing.
void DeleteAssembly(SEXP pointer) {
    delete static_cast<HistoryAssembly*>(R_ExternalPtrAddr(pointer));
    R_ClearExternalPtr(pointer);
}

R_xlen_t RowCount(double value, const char* name) {
    // Doubles hold every whole number up to the bound exactly, so the cast loses nothing; 2.5, NaN
    // and infinities are refused.
    if (!(std::isfinite(value) && value >= 0 && value <= 4503599627370496.0 &&
          std::floor(value) == value)) {
        Rcpp::stop(std::string(name) + " must be a whole number, 0 or above");
    }
    return static_cast<R_xlen_t>(value);
}

}  // namespace

SEXP HistoryAssemblyForR(double persons, std::string cpd) {
    CpdFormat format;
    if (!ParseRunCpdFormat(cpd, &format)) {
        Rcpp::stop("cpd must be 'none', 'sparse', 'legacy' or 'runs'. Provided: " + cpd);
    }
    const R_xlen_t n = RowCount(persons, "persons");
    // The R object comes first: no R allocation error can then strand the assembly.
    Rcpp::RObject held(R_MakeExternalPtr(nullptr, R_NilValue, R_NilValue));
    R_RegisterCFinalizerEx(held, DeleteAssembly, TRUE);
    held.attr("class") = kAssemblyClass;
    R_SetExternalPtrAddr(held, new HistoryAssembly(n, format));
    return held;
}

void AssemblyAddForR(SEXP assembly, double first_row, double rows, Rcpp::List part) {
    const R_xlen_t first = RowCount(first_row, "first_row");
    // R counts rows from 1 and Add() from 0; RowCount() accepts 0, which would become row -1.
    if (first < 1) Rcpp::stop("first_row must be 1 or more");
    AssemblyOf(assembly).Add(first - 1, RowCount(rows, "rows"), part);
}

Rcpp::List AssemblyColumnsForR(SEXP assembly) { return AssemblyOf(assembly).Columns(); }
