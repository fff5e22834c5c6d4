// The population run's check of its data frame: the three person columns must
// exist, every sex be 0 or 1 and every birth cohort at most 2100; missing values
// are refused in each column with the same message shape.
#include <Rcpp.h>

#include <string>
#include <vector>

#include "rinterface/person_columns.h"
#include "rinterface/vlm_interface.h"

namespace {

const char* const kPersonColumns[] = {"race", "sex", "birth_cohort"};

std::vector<std::string> ColumnNames(const Rcpp::DataFrame& df) {
    std::vector<std::string> names;
    SEXP attribute = Rf_getAttrib(df, R_NamesSymbol);
    if (TYPEOF(attribute) != STRSXP) return names;
    for (R_xlen_t i = 0; i < XLENGTH(attribute); ++i) {
        SEXP name = STRING_ELT(attribute, i);
        names.push_back(name == NA_STRING ? "NA" : CHAR(name));
    }
    return names;
}

std::string ValueText(int value) { return value == NA_INTEGER ? "NA" : std::to_string(value); }

[[noreturn]] void RefuseValue(int value, const char* column, R_xlen_t row, const char* rule) {
    Rcpp::stop("Invalid value of '" + ValueText(value) + "' for " + column + " at index " +
               std::to_string(row) + rule);
}

// A hand-built data frame can claim more rows than a column holds; reading
// those rows would run past the column.
void RequireRowCount(const Rcpp::IntegerVector& column, const char* name, R_xlen_t rows) {
    if (column.size() != rows) {
        Rcpp::stop("Column " + std::string(name) + " has " + std::to_string(column.size()) +
                   " values but the data frame has " + std::to_string(rows) + " rows");
    }
}

}  // namespace

bool VLMInterface::isValidDataFrame(Rcpp::DataFrame& df) const {
    const R_xlen_t n = df.nrows();
    const std::vector<std::string> names = ColumnNames(df);
    bool complete = true;
    for (const char* required : kPersonColumns) {
        bool found = false;
        for (const std::string& name : names) found = found || name == required;
        complete = complete && found;
    }
    if (!complete) {
        std::string listed;
        for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
        Rcpp::stop("Found the following columns: " + listed +
                   ". Missing one or more required columns: race, sex, or birth_cohort");
    }
    const Rcpp::IntegerVector race = IntegerColumn(df, "race");
    const Rcpp::IntegerVector sex = IntegerColumn(df, "sex");
    const Rcpp::IntegerVector birthCohort = IntegerColumn(df, "birth_cohort");
    RequireRowCount(race, "race", n);
    RequireRowCount(sex, "sex", n);
    RequireRowCount(birthCohort, "birth_cohort", n);

    // Column by column, rows in order: every sex is judged before any cohort.
    for (R_xlen_t i = 0; i < n; ++i) {
        if (sex[i] != 0 && sex[i] != 1) RefuseValue(sex[i], "sex", i, "");
    }
    for (R_xlen_t i = 0; i < n; ++i) {
        if (birthCohort[i] == NA_INTEGER) RefuseValue(NA_INTEGER, "birth_cohort", i, "");
        if (birthCohort[i] > kMaxValidYearOfBirth) {
            RefuseValue(birthCohort[i], "birth_cohort", i, ". Birth cohort must be <= 2100.");
        }
    }
    for (R_xlen_t i = 0; i < n; ++i) {
        if (race[i] == NA_INTEGER) RefuseValue(NA_INTEGER, "race", i, "");
    }
    return true;
}
