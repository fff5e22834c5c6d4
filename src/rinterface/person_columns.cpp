/*
 * Reads R columns as whole numbers and judges the persons in them against the loaded tables. A
 * WholeNumberColumn settles its storage kind once; At then picks the reading for each row and ends
 * in RefuseValue for what is no whole number. IntegerColumn narrows those readings to int, and
 * ReadPersonColumns collects three such vectors. CheckPersonsAgainstTables scans them through
 * FirstRefusedPerson, which only finds a row, and leaves the error to RefusePerson.
 */
#include "rinterface/person_columns.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "engine/person_check.h"

WholeNumberColumn::WholeNumberColumn(SEXP column, const char* name)
    : column_(column), name_(name), kind_(Kind::kDouble) {
    // A factor is stored as INTSXP too, so this test must come before the integer one; otherwise
    // its codes would pass as numbers.
    if (Rf_isFactor(column)) {
        kind_ = Kind::kFactor;
    } else if (TYPEOF(column) == INTSXP) {
        kind_ = Kind::kInteger;
    } else if (TYPEOF(column) == LGLSXP) {
        kind_ = Kind::kLogical;
    } else if (TYPEOF(column) == CPLXSXP) {
        kind_ = Kind::kComplex;
    } else if (TYPEOF(column) != REALSXP) {
        Rcpp::Function asDouble = Rcpp::Environment::base_namespace()["as.double"];
        // The converted vector replaces the argument in column_, which protects it from R's
        // garbage collector; the pointers below must therefore come from column_, not from column.
        column_ = asDouble(column);
    }
    if (kind_ == Kind::kDouble) {
        doubles_ = REAL(column_);
    } else if (kind_ == Kind::kComplex) {
        complexes_ = COMPLEX(column_);
    } else {
        codes_ = kind_ == Kind::kLogical ? LOGICAL(column_) : INTEGER(column_);
    }
}

double WholeNumberColumn::At(R_xlen_t i) const {
    switch (kind_) {
        case Kind::kInteger: {
            const int value = codes_[i];
            // NA_INTEGER is the smallest int, so without this mapping a missing value would read
            // as -2147483648.
            return value == NA_INTEGER ? NA_REAL : value;
        }
        case Kind::kLogical: {
            const int value = codes_[i];
            // Missing is tested before refusing: a column of plain NA is logical in R, and its
            // rows count as missing.
            if (value == NA_LOGICAL) return NA_REAL;
            RefuseValue(
                value ? "TRUE" : "FALSE", name_, i,
                std::string(". ") + name_ + " must hold whole numbers, not logical values.");
        }
        case Kind::kFactor: {
            const int code = codes_[i];
            if (code == NA_INTEGER) return NA_REAL;
            const SEXP levels = Rf_getAttrib(column_, R_LevelsSymbol);
            // Codes count from 1 but STRING_ELT from 0, so code 2 shows STRING_ELT(levels, 1). A
            // code outside the levels is shown as its number instead of reading past the end.
            const bool labelled = TYPEOF(levels) == STRSXP && code >= 1 && code <= XLENGTH(levels);
            RefuseValue(labelled ? CHAR(STRING_ELT(levels, code - 1)) : std::to_string(code), name_,
                        i, std::string(". ") + name_ + " must hold whole numbers, not a factor.");
        }
        case Kind::kComplex: {
            const Rcomplex value = complexes_[i];
            if (ISNAN(value.r) || ISNAN(value.i)) return NA_REAL;
            RefuseValue(
                ComplexText(value), name_, i,
                std::string(". ") + name_ + " must hold whole numbers, not complex numbers.");
        }
        case Kind::kDouble:
            break;
    }
    const double value = doubles_[i];
    if (ISNAN(value)) return value;
    // Infinity equals its own truncation, so it needs the separate finite test.
    if (!std::isfinite(value) || std::trunc(value) != value) {
        RefuseValue(value, name_, i, std::string(". ") + name_ + " must hold whole numbers.");
    }
    return value;
}

std::string ValueText(double value) {
    if (R_IsNA(value)) return "NA";
    if (ISNAN(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
    char text[64];
    // Whole numbers are kept free of an exponent: 1e15 prints as 1000000000000000, where %.15g
    // would give 1e+15.
    std::snprintf(text, sizeof text, std::trunc(value) == value ? "%.0f" : "%.15g", value);
    return text;
}

std::string ComplexText(const Rcomplex& value) {
    return ValueText(value.r) + (value.i < 0 ? "-" : "+") + ValueText(std::fabs(value.i)) + "i";
}

void RefuseValue(double value, const char* column, R_xlen_t row, const std::string& rule) {
    RefuseValue(ValueText(value), column, row, rule);
}

void RefuseValue(const std::string& valueText, const char* column, R_xlen_t row,
                 const std::string& rule) {
    Rcpp::stop("Invalid value of '" + valueText + "' for " + column + " at index " +
               std::to_string(row) + rule);
}

Rcpp::IntegerVector IntegerColumn(Rcpp::DataFrame& df, const char* name) {
    SEXP given = df[name];
    // An integer column is read as it is, without a copy.
    if (TYPEOF(given) == INTSXP && !Rf_isFactor(given)) return Rcpp::IntegerVector(given);
    const WholeNumberColumn column(given, name);
    Rcpp::IntegerVector values(column.size());
    for (R_xlen_t i = 0; i < values.size(); ++i) {
        const double value = column.At(i);
        // The range is tested on the double because casting an out-of-range value to int is
        // undefined. The lower bound is -INT_MAX since INT_MIN is NA_INTEGER: 3000000000 becomes
        // NA, 1950.0 becomes 1950.
        const bool isInt = !ISNAN(value) && value >= -INT_MAX && value <= INT_MAX;
        values[i] = isInt ? static_cast<int>(value) : NA_INTEGER;
    }
    return values;
}

PersonColumns ReadPersonColumns(Rcpp::DataFrame& df) {
    return PersonColumns{IntegerColumn(df, "race"), IntegerColumn(df, "sex"),
                         IntegerColumn(df, "birth_cohort")};
}

void CheckPersonsAgainstTables(const VovazarEvizudadeSharedData& data,
                               const PersonColumns& columns) {
    // The length of yearOfBirth alone sets the range, so race and sex must be at least as long.
    const R_xlen_t n = columns.yearOfBirth.size();
    const R_xlen_t refused = FirstRefusedPerson(data, INTEGER(columns.race), INTEGER(columns.sex),
                                                INTEGER(columns.yearOfBirth), 0, n);
    if (refused < n) RefusePerson(data, columns, refused);
}

R_xlen_t FirstRefusedPerson(const VovazarEvizudadeSharedData& data, const int* race, const int* sex,
                            const int* yearOfBirth, R_xlen_t from, R_xlen_t to) {
    CheckedPersons checked(data, PersonRules::kBeforeRun);
    for (R_xlen_t i = from; i < to; ++i) {
        if (checked.Find(race[i], sex[i], yearOfBirth[i]) != PersonFault::kNone) return i;
    }
    return to;
}

void RefusePerson(const VovazarEvizudadeSharedData& data, const PersonColumns& columns,
                  R_xlen_t row) {
    const long r = INTEGER(columns.race)[row];
    const long s = INTEGER(columns.sex)[row];
    const long y = INTEGER(columns.yearOfBirth)[row];
    int cohort = 0;
    // The scan gave only a row, so the same rules run again here to learn which fault to describe.
    const PersonFault fault = FindPersonFault(data, r, s, y, PersonRules::kBeforeRun, cohort);
    Rcpp::stop(DescribePersonFault(data, fault, r, s, y).message);
}

bool AllEqual(const Rcpp::IntegerVector& values) {
    const R_xlen_t n = values.size();
    if (n == 0) return false;
    const int* v = INTEGER(values);
    for (R_xlen_t i = 1; i < n; ++i) {
        // Missing values compare as ordinary ints, so a column of nothing but NA counts as equal,
        // as does a single row.
        if (v[i] != v[0]) return false;
    }
    return true;
}

PersonRows RowsOf(const PersonColumns& columns) {
    return PersonRows{INTEGER(columns.race), INTEGER(columns.sex), INTEGER(columns.yearOfBirth), 1};
}
