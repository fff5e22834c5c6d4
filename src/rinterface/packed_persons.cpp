/*
 * Packs race, sex and year of birth into one integer per person and splits them again by the same
 * shifts. Packing tests each row before writing it, while unpacking checks nothing and relies on
 * integers made by PackPersonRows.
 */
#include "rinterface/packed_persons.h"

#include <cstdint>

namespace {

// Year of birth in the low 16 bits, then the sex, then the race in 14 bits,
// so that no packed person is negative (or R's NA).
constexpr int kSexShift = 16;
constexpr int kRaceShift = 17;
constexpr int kLargestRace = (1 << 14) - 1;
constexpr std::uint32_t kYearMask = 0xFFFFu;

}  // namespace

// Row `from` goes to out[0], so callers that split the rows must offset `out` themselves. After
// false, the rows before the misfit have already been written.
bool PackPersonRows(const int* race, const int* sex, const int* year, R_xlen_t from, R_xlen_t to,
                    int* out) {
    for (R_xlen_t i = from; i < to; ++i) {
        if (race[i] < 0 || race[i] > kLargestRace || (sex[i] != 0 && sex[i] != 1) || year[i] < 0 ||
            year[i] > 65535) {
            return false;
        }
        // Race 1, sex 1 and year 1950 give 131072 + 65536 + 1950 = 198558.
        const std::uint32_t bits = static_cast<std::uint32_t>(race[i]) << kRaceShift |
                                   static_cast<std::uint32_t>(sex[i]) << kSexShift |
                                   static_cast<std::uint32_t>(year[i]);
        *out++ = static_cast<int>(bits);
    }
    return true;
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
        // Race holds the top bits, so the unsigned shift alone isolates it without a mask.
        r[i] = static_cast<int>(bits >> kRaceShift);
        s[i] = static_cast<int>((bits >> kSexShift) & 1u);
        y[i] = static_cast<int>(bits & kYearMask);
    }
    return Rcpp::List::create(Rcpp::Named("race") = race, Rcpp::Named("sex") = sex,
                              Rcpp::Named("birth_cohort") = year);
}
