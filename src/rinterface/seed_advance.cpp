// The seed advance of the RngStream strategy, as R sees it: six seed values as
// doubles in, six out.
#include <cmath>
#include <cstdint>

#include "rinterface/module_functions.h"
#include "rng/rng_stream_rng.h"

namespace {

constexpr double kTwoTo32 = 4294967296.0;
// incrementSubstreams() moves four substreams; four times the count must stay
// below 2^63, the limit of the jump.
constexpr double kCallsLimit = 2305843009213693952.0;  // 2^61

bool WholeIn(double value, double limit) {
    return std::isfinite(value) && value >= 0.0 && value < limit && std::floor(value) == value;
}

}  // namespace

Rcpp::NumericVector AdvanceRngStreamSeedForR(Rcpp::NumericVector seed, double calls) {
    bool valid = seed.size() == 6 && WholeIn(calls, kCallsLimit);
    for (R_xlen_t i = 0; valid && i < seed.size(); ++i) valid = WholeIn(seed[i], kTwoTo32);
    if (!valid) {
        Rcpp::stop(
            "advance_rngstream_seed needs six whole seed values from 0 to 4294967295 and a whole "
            "number of calls from 0 to below 2^61");
    }
    std::uint32_t from[6];
    std::uint32_t to[6];
    for (int i = 0; i < 6; ++i) from[i] = static_cast<std::uint32_t>(seed[i]);
    AdvanceRngStreamSeed(from, static_cast<std::uint64_t>(calls), to);
    return Rcpp::NumericVector(to, to + 6);
}
