// Reading the person columns (race, sex, birth_cohort) of a population run's
// data frame, and the values of a fixed-cohort request, as R gave them; and
// checking the persons against the tables the run loaded.
#ifndef VELMORA_RINTERFACE_PERSON_COLUMNS_H
#define VELMORA_RINTERFACE_PERSON_COLUMNS_H

#include <Rcpp.h>

#include <string>

#include "engine/smoking_simulator.h"
#include "run/person_rows.h"

// A person column (or one value) read as whole numbers before any narrowing:
// integers as they are, doubles when whole, other types (text) through R's
// as.double. A factor's codes are not its labels, a logical value is no code and
// a complex number would lose its imaginary part, so all three are refused
// instead of read as numbers.
class WholeNumberColumn {
  public:
    WholeNumberColumn(SEXP column, const char* name);
    R_xlen_t size() const { return Rf_xlength(column_); }
    // Row `i` (from 0) as a whole number, or R's NA or NaN when it is missing.
    // A factor level, a logical value, a complex number or a number that is not
    // whole stops with the message naming the column and the row.
    double At(R_xlen_t i) const;
    // The values of a plain integer column (R's NA is NA_INTEGER), or null for
    // the other kinds, which are read through At only.
    const int* Integers() const { return kind_ == Kind::kInteger ? codes_ : nullptr; }

  private:
    enum class Kind { kInteger, kDouble, kLogical, kFactor, kComplex };
    Rcpp::RObject column_;
    const char* name_;
    Kind kind_;
    // The column's values, looked up once: integer codes (integers, logical
    // values, factor codes) or doubles.
    const int* codes_ = nullptr;
    const double* doubles_ = nullptr;
    const Rcomplex* complexes_ = nullptr;
};

// A value as the messages show it: "NA", "NaN", "Inf", a whole number in full.
std::string ValueText(double value);
// A complex value as R prints it: "0+3i", "1.5-2i".
std::string ComplexText(const Rcomplex& value);

// Stops with "Invalid value of '<value>' for <column> at index <row><rule>".
[[noreturn]] void RefuseValue(double value, const char* column, R_xlen_t row,
                              const std::string& rule);
[[noreturn]] void RefuseValue(const std::string& valueText, const char* column, R_xlen_t row,
                              const std::string& rule);

// The column `name` (which must exist and have passed the data frame check) as R
// integers.
Rcpp::IntegerVector IntegerColumn(Rcpp::DataFrame& df, const char* name);

// The person columns of a population run's data frame as R integers, in row
// order: a plain integer column is the data frame's own vector, not a copy.
struct PersonColumns {
    Rcpp::IntegerVector race;
    Rcpp::IntegerVector sex;
    Rcpp::IntegerVector yearOfBirth;
};
PersonColumns ReadPersonColumns(Rcpp::DataFrame& df);

// Refuses the first row whose year of birth lies in no cohort (or above 2100),
// whose sex or race has no table entries, that combines race 1 with sex 1, or
// that the mortality table has no value for, with the engine's per-person
// messages. The values are judged before narrowing, so none wraps into a valid
// code: the codes of checked persons are their column values unchanged, and
// each fits 16 bits.
void CheckPersonsAgainstTables(const VovazarEvizudadeSharedData& data,
                               const PersonColumns& columns);

// The same check on rows from .. to - 1 of columns given by their values: the
// first row refused, or `to`. No R call: any thread.
R_xlen_t FirstRefusedPerson(const VovazarEvizudadeSharedData& data, const int* race, const int* sex,
                            const int* yearOfBirth, R_xlen_t from, R_xlen_t to);
// Stops with the refusal of the person of `row` (one FirstRefusedPerson found).
[[noreturn]] void RefusePerson(const VovazarEvizudadeSharedData& data, const PersonColumns& columns,
                               R_xlen_t row);

// True when the column has rows and all equal the first: a result leaves such
// a person column out. Empty columns count as varying, so that an empty result
// keeps its person columns.
bool AllEqual(const Rcpp::IntegerVector& values);

// The checked columns as the run layer reads them (they must outlive the run).
PersonRows RowsOf(const PersonColumns& columns);

#endif
