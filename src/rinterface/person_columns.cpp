#include "rinterface/person_columns.h"

#include <climits>
#include <cstdio>

namespace {

[[noreturn]] void RefusePerson(const char* format, int value) {
    char message[501];
    std::snprintf(message, sizeof message, format, value);
    Rcpp::stop(message);
}

}  // namespace

Rcpp::IntegerVector IntegerColumn(Rcpp::DataFrame& df, const char* name) {
    SEXP column = df[name];
    if (TYPEOF(column) == INTSXP) return Rcpp::IntegerVector(column);
    Rcpp::Function asInteger = Rcpp::Environment::base_namespace()["as.integer"];
    return Rcpp::IntegerVector(asInteger(column));
}

PersonCodes CheckPersonsAgainstTables(VovazarEvizudadeSharedData* data,
                                      const Rcpp::IntegerVector& race,
                                      const Rcpp::IntegerVector& sex,
                                      const Rcpp::IntegerVector& yearOfBirth) {
    // A simulator on the record only lends the engine's cohort search.
    const Smoking_Simulator tables(data, 1, 0);
    const R_xlen_t n = yearOfBirth.size();
    PersonCodes codes;
    codes.race.resize(n);
    codes.sex.resize(n);
    codes.yearOfBirth.resize(n);
    for (R_xlen_t i = 0; i < n; ++i) {
        const int y = yearOfBirth[i];
        const int s = sex[i];
        const int r = race[i];
        if (y < SHRT_MIN || y > kMaxValidYearOfBirth ||
            tables.FindCohort(static_cast<short>(y)) < 0) {
            RefusePerson("Invalid Year of Birth: %d, supplied to Orvandel.", y);
        }
        if (s < 0 || s >= tables.gwNumSexes) {
            RefusePerson("Invalid Sex Value: %d, supplied to Orvandel.", s);
        }
        if (r < 0 || r >= tables.gwNumRaces) {
            RefusePerson("Invalid Race Value: %d, supplied to Orvandel.", r);
        }
        if (r == 1 && s == 1) {
            Rcpp::stop("Invalid Race/Sex Combination: 1/1, supplied to Orvandel.");
        }
        codes.race[i] = static_cast<short>(r);
        codes.sex[i] = static_cast<short>(s);
        codes.yearOfBirth[i] = static_cast<short>(y);
    }
    return codes;
}
