#include "rinterface/person_columns.h"

#include "engine/person_check.h"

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
    const R_xlen_t n = yearOfBirth.size();
    PersonCodes codes;
    codes.race.resize(n);
    codes.sex.resize(n);
    codes.yearOfBirth.resize(n);
    for (R_xlen_t i = 0; i < n; ++i) {
        const long y = yearOfBirth[i];
        const long s = sex[i];
        const long r = race[i];
        int cohort = -1;
        const PersonFault fault = FindPersonFault(*data, r, s, y, PersonRules::kBeforeRun, cohort);
        if (fault != PersonFault::kNone) {
            Rcpp::stop(DescribePersonFault(*data, fault, r, s, y).message);
        }
        codes.race[i] = static_cast<short>(r);
        codes.sex[i] = static_cast<short>(s);
        codes.yearOfBirth[i] = static_cast<short>(y);
    }
    return codes;
}
