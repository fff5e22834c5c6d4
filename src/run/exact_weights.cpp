/*
 * Adds weights without rounding by counting them in whole units of a shared power of two. The
 * scale's exponent comes from scanning the weights, after which each weight becomes a 128-bit
 * count of units and a three-limb sum of such counts is turned back into a double, rounded only
 * there. Sums can also be split into six doubles of 32 bits each and put together again. Units and
 * sums mean something only with the exponent they were made with.
 */
#include "run/exact_weights.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

constexpr int kMantissaBits = 53;

// weight = mantissa * 2^exponent with an odd mantissa (weight > 0, finite).
struct Binary {
    std::uint64_t mantissa;
    int exponent;
};

// The weight must be above 0, since a zero mantissa would never leave the loop. For 0.75 the
// mantissa starts as 3 * 2^51 with exponent -53, and dropping 51 zero bits gives 3 * 2^-2.
Binary BinaryOf(double weight) {
    int e = 0;
    const double fraction = std::frexp(weight, &e);
    Binary b{static_cast<std::uint64_t>(std::ldexp(fraction, kMantissaBits)), e - kMantissaBits};
    while ((b.mantissa & 1u) == 0) {
        b.mantissa >>= 1;
        ++b.exponent;
    }
    return b;
}

int BitLength(std::uint64_t v) {
    int bits = 0;
    for (; v != 0; v >>= 1) ++bits;
    return bits;
}

void RequireWeight(double weight) {
    if (!(std::isfinite(weight) && weight >= 0.0)) {
        throw std::invalid_argument("weights must be finite numbers, 0 or above");
    }
}

}  // namespace

WeightScale::WeightScale(const double* weights, std::size_t count) {
    int lowest = INT_MAX;
    int highest = INT_MIN;  // the top bit's exponent
    for (std::size_t i = 0; i < count; ++i) {
        RequireWeight(weights[i]);
        if (weights[i] == 0.0) continue;
        const Binary b = BinaryOf(weights[i]);
        lowest = std::min(lowest, b.exponent);
        highest = std::max(highest, b.exponent + BitLength(b.mantissa));
    }
    // The lowest exponent makes every scanned weight a whole number of units: for 0.5 and 3 it is
    // -1, so they count as 1 and 6. With no positive weight it is 0.
    exponent_ = lowest == INT_MAX ? 0 : lowest;
    if (lowest != INT_MAX && highest - lowest > 128) {
        throw std::invalid_argument(
            "weights lie too far apart to be added exactly (the largest is more than 2^75 "
            "times the smallest)");
    }
}

WeightScale WeightScale::OfExponent(int exponent) {
    WeightScale scale;
    scale.exponent_ = exponent;
    return scale;
}

WeightUnits WeightScale::UnitsOf(double weight) const {
    RequireWeight(weight);
    if (weight == 0.0) return WeightUnits{};
    const Binary b = BinaryOf(weight);
    const int shift = b.exponent - exponent_;
    if (shift < 0 || shift + BitLength(b.mantissa) > 128) {
        throw std::invalid_argument("a weight is not a whole number of units of " +
                                    std::string("the run's weights"));
    }
    if (shift >= 64) return WeightUnits{0, b.mantissa << (shift - 64)};
    // A shift of 0 needs its own case because shifting a 64-bit value by 64 is undefined.
    return WeightUnits{b.mantissa << shift, shift == 0 ? 0 : b.mantissa >> (64 - shift)};
}

double WeightScale::ValueOf(const ExactSum& sum) const {
    int top = 2;
    while (top >= 0 && sum.limb[top] == 0) --top;
    if (top < 0) return 0.0;
    const int bits = 64 * top + BitLength(sum.limb[top]);
    if (bits <= kMantissaBits) {
        return std::ldexp(static_cast<double>(sum.limb[0]), exponent_);
    }
    // The 53 leading bits, the one after them and whether any below is set.
    const int drop = bits - kMantissaBits;
    const auto bit = [&](int i) { return (sum.limb[i / 64] >> (i % 64)) & 1u; };
    std::uint64_t mantissa = 0;
    for (int i = bits - 1; i >= drop; --i) mantissa = (mantissa << 1) | bit(i);
    const bool half = bit(drop - 1) != 0;
    bool below = false;
    for (int i = 0; i < drop - 1 && !below; ++i) below = bit(i) != 0;
    // Rounds to nearest, ties to even: 2^53 + 1 units leave mantissa 2^52 with only the half bit
    // set, so the result stays 2^53.
    if (half && (below || (mantissa & 1u) != 0)) ++mantissa;  // 2^53 stays exact
    return std::ldexp(static_cast<double>(mantissa), drop + exponent_);
}

void SumToLimbs(const ExactSum& sum, double limbs[6]) {
    for (int i = 0; i < 6; ++i) {
        limbs[i] = static_cast<double>((sum.limb[i / 2] >> (32 * (i % 2))) & 0xffffffffu);
    }
}

ExactSum LimbsToSum(const double limbs[6]) {
    ExactSum sum;
    std::uint64_t carry = 0;
    std::uint64_t words[6];
    for (int i = 0; i < 6; ++i) {
        // A limb may hold more than 32 bits, as when split sums were added limb by limb: 2^32 + 1
        // leaves 1 here and carries 1 into the next. Limbs must be whole and not negative.
        const std::uint64_t total = static_cast<std::uint64_t>(limbs[i]) + carry;
        words[i] = total & 0xffffffffu;
        carry = total >> 32;
    }
    for (int i = 0; i < 3; ++i) sum.limb[i] = words[2 * i] | (words[2 * i + 1] << 32);
    return sum;
}
