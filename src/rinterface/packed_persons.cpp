#include "rinterface/packed_persons.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Year of birth in the low 16 bits, then the sex, then the race in 14 bits,
// so that no packed person is negative (or R's NA).
constexpr int kSexShift = 16;
constexpr int kRaceShift = 17;
constexpr int kLargestRace = (1 << 14) - 1;
constexpr std::uint32_t kYearMask = 0xFFFFu;

}  // namespace

Rcpp::List PackPersons(const PersonColumns& columns, const Rcpp::NumericVector& chunkRows) {
    const R_xlen_t n = columns.yearOfBirth.size();
    double total = 0;
    for (double rows : chunkRows) {
        if (!(rows >= 0 && std::floor(rows) == rows)) {
            Rcpp::stop("chunks must be whole numbers of rows, 0 or more");
        }
        total += rows;
    }
    if (total != static_cast<double>(n)) {
        Rcpp::stop("chunks hold " + std::to_string(static_cast<long long>(total)) +
                   " rows, the persons " + std::to_string(static_cast<long long>(n)));
    }
    const int* race = INTEGER(columns.race);
    const int* sex = INTEGER(columns.sex);
    const int* year = INTEGER(columns.yearOfBirth);
    Rcpp::List chunks(chunkRows.size());
    R_xlen_t i = 0;
    for (R_xlen_t c = 0; c < chunkRows.size(); ++c) {
        const R_xlen_t rows = static_cast<R_xlen_t>(chunkRows[c]);
        Rcpp::IntegerVector packed(Rcpp::no_init(rows));
        int* out = INTEGER(packed);
        for (R_xlen_t j = 0; j < rows; ++j, ++i) {
            if (race[i] < 0 || race[i] > kLargestRace || (sex[i] != 0 && sex[i] != 1) ||
                year[i] < 0 || year[i] > 65535) {
                Rcpp::stop("Person " + std::to_string(i + 1) +
                           " has codes no run's tables take: it cannot be sent to a worker");
            }
            const std::uint32_t bits = static_cast<std::uint32_t>(race[i]) << kRaceShift |
                                       static_cast<std::uint32_t>(sex[i]) << kSexShift |
                                       static_cast<std::uint32_t>(year[i]);
            out[j] = static_cast<int>(bits);
        }
        chunks[c] = packed;
    }
    return chunks;
}

Rcpp::List UnpackPersonsForR(Rcpp::IntegerVector packed) {
    const R_xlen_t n = packed.size();
    Rcpp::IntegerVector race(Rcpp::no_init(n)), sex(Rcpp::no_init(n)), year(Rcpp::no_init(n));
    const int* in = INTEGER(packed);
    int* r = INTEGER(race);
    int* s = INTEGER(sex);
    int* y = INTEGER(year);
    for (R_xlen_t i = 0; i < n; ++i) {
        const std::uint32_t bits = static_cast<std::uint32_t>(in[i]);
        r[i] = static_cast<int>(bits >> kRaceShift);
        s[i] = static_cast<int>((bits >> kSexShift) & 1u);
        y[i] = static_cast<int>(bits & kYearMask);
    }
    return Rcpp::List::create(Rcpp::Named("race") = race, Rcpp::Named("sex") = sex,
                              Rcpp::Named("birth_cohort") = year);
}
