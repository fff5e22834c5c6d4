// The population run's check of its data frame: the three person columns must
// exist and hold whole numbers (no factors, logical values or fractions), every
// sex be 0 or 1 and every birth cohort at most 2100; missing values are refused
// in each column with the same message shape.
#include <Rcpp.h>

#include <climits>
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

// A hand-built data frame can claim more rows than a column holds; reading
// those rows would run past the column.
void RequireRowCount(const WholeNumberColumn& column, const char* name, R_xlen_t rows) {
    if (column.size() != rows) {
        Rcpp::stop("Column " + std::string(name) + " has " + std::to_string(column.size()) +
                   " values but the data frame has " + std::to_string(rows) + " rows");
    }
}

// The first row the checks below must look at: an integer column is first
// scanned as integers for a row that `suspect` (the checks' rule on integers)
// flags, and every row before it passes; other columns are checked from row 0.
template <typename Suspect>
R_xlen_t FirstSuspectRow(const WholeNumberColumn& column, R_xlen_t rows, Suspect suspect) {
    const int* values = column.Integers();
    if (values == nullptr) return 0;
    for (R_xlen_t i = 0; i < rows; ++i) {
        if (suspect(values[i])) return i;
    }
    return rows;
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
    const WholeNumberColumn race(df["race"], "race");
    const WholeNumberColumn sex(df["sex"], "sex");
    const WholeNumberColumn birthCohort(df["birth_cohort"], "birth_cohort");
    RequireRowCount(race, "race", n);
    RequireRowCount(sex, "sex", n);
    RequireRowCount(birthCohort, "birth_cohort", n);

    // Column by column, rows in order: every sex is judged before any cohort. A
    // value is read whole or refused at its row; one that no R integer holds is
    // refused too, as R's integer conversion made it missing.
    for (R_xlen_t i = FirstSuspectRow(sex, n, [](int v) { return v != 0 && v != 1; }); i < n; ++i) {
        const double value = sex.At(i);
        if (value != 0 && value != 1) RefuseValue(value, "sex", i, "");
    }
    const auto cohortSuspect = [](int v) { return v == NA_INTEGER || v > kMaxValidYearOfBirth; };
    for (R_xlen_t i = FirstSuspectRow(birthCohort, n, cohortSuspect); i < n; ++i) {
        const double value = birthCohort.At(i);
        if (ISNAN(value)) RefuseValue(value, "birth_cohort", i, "");
        if (value > kMaxValidYearOfBirth) {
            RefuseValue(value, "birth_cohort", i, ". Birth cohort must be <= 2100.");
        }
        if (value < -INT_MAX) RefuseValue(value, "birth_cohort", i, "");
    }
    for (R_xlen_t i = FirstSuspectRow(race, n, [](int v) { return v == NA_INTEGER; }); i < n; ++i) {
        const double value = race.At(i);
        if (ISNAN(value) || value < -INT_MAX || value > INT_MAX) RefuseValue(value, "race", i, "");
    }
    return true;
}
