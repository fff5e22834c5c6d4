// Cigarettes per day by age from the runs of constant intensity of a run, as
// the long table R users join to other data: one row per person and age of
// smoking while alive, in one pass that also repeats the persons' integer
// columns (the rows outnumber the persons some ten times over, so R's
// indexing of each column in turn would cost more than the run itself).
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "rinterface/module_functions.h"

namespace {

const int kNever = -999;

// The last age at which a person smoked while alive: the age before quitting,
// before death, and up to the last simulated calendar year.
int LastSmokingAge(int cessation, int death, int yearOfBirth, int lastYear) {
    int last = INT_MAX;
    if (cessation != kNever && cessation != NA_INTEGER) last = std::min(last, cessation - 1);
    if (death != kNever && death != NA_INTEGER) last = std::min(last, death - 1);
    if (yearOfBirth != NA_INTEGER) last = std::min(last, lastYear - yearOfBirth);
    return last;
}

}  // namespace

Rcpp::List ExpandCpdRunsForR(Rcpp::List runs, Rcpp::List persons, int lastYear, Rcpp::List carried,
                             bool withRow) {
    const Rcpp::IntegerVector person = runs["person"];
    const Rcpp::IntegerVector from = runs["from_age"];
    const Rcpp::IntegerVector to = runs["to_age"];
    const Rcpp::IntegerVector cpd = runs["cpd"];
    const R_xlen_t count = person.size();
    if (from.size() != count || to.size() != count || cpd.size() != count) {
        Rcpp::stop("the runs' columns differ in length");
    }
    const Rcpp::IntegerVector cessation = persons["cessation"];
    const Rcpp::IntegerVector death = persons["death"];
    const Rcpp::IntegerVector born = persons["birth_cohort"];
    const R_xlen_t n = cessation.size();
    if (death.size() != n || born.size() != n) Rcpp::stop("the persons' columns differ in length");
    std::vector<Rcpp::IntegerVector> sources;
    for (R_xlen_t k = 0; k < carried.size(); ++k) {
        sources.emplace_back(carried[k]);
        if (sources.back().size() != n) Rcpp::stop("a carried column is not one per person");
    }

    std::vector<int> lastAge(n);
    for (R_xlen_t p = 0; p < n; ++p) {
        lastAge[p] = LastSmokingAge(cessation[p], death[p], born[p], lastYear);
    }
    // The ages of run i that the person smoked while alive: from[i] to last(i).
    const auto last = [&](R_xlen_t i) { return std::min(to[i], lastAge[person[i] - 1]); };
    R_xlen_t rows = 0;
    for (R_xlen_t i = 0; i < count; ++i) {
        if (person[i] < 1 || person[i] > n) {
            Rcpp::stop("run " + std::to_string(i + 1) + " names person " +
                       std::to_string(person[i]) + " of " + std::to_string(n));
        }
        if (from[i] == NA_INTEGER || to[i] == NA_INTEGER) {
            Rcpp::stop("run " + std::to_string(i + 1) + " has no ages");
        }
        if (last(i) >= from[i]) rows += static_cast<R_xlen_t>(last(i)) - from[i] + 1;
    }

    Rcpp::IntegerVector row(withRow ? rows : 0), age(rows), value(rows);
    std::vector<Rcpp::IntegerVector> targets;
    for (R_xlen_t k = 0; k < carried.size(); ++k) targets.emplace_back(rows);
    R_xlen_t at = 0;
    for (R_xlen_t i = 0; i < count; ++i) {
        const int p = person[i] - 1;
        const long long end = last(i);
        for (long long a = from[i]; a <= end; ++a, ++at) {
            if (withRow) row[at] = p + 1;
            age[at] = static_cast<int>(a);
            value[at] = cpd[i];
            for (size_t k = 0; k < targets.size(); ++k) targets[k][at] = sources[k][p];
        }
    }

    Rcpp::List out(3 + targets.size());
    Rcpp::CharacterVector names(out.size());
    out[0] = row;
    out[1] = age;
    out[2] = value;
    names[0] = "row";
    names[1] = "age";
    names[2] = "cpd";
    if (!targets.empty()) {
        const Rcpp::CharacterVector carriedNames = carried.names();
        for (size_t k = 0; k < targets.size(); ++k) {
            out[3 + k] = targets[k];
            names[3 + k] = carriedNames[k];
        }
    }
    out.names() = names;
    return out;
}
