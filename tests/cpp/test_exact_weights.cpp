// Weights in units of a power of two add up exactly: equal weights give the
// product of the count and the weight, any order and any split into parts
// give the same bits, and the one rounding at the end is to the nearest
// double, ties to even.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "run/exact_weights.h"

namespace {

ExactSum SumOf(const WeightScale& scale, const std::vector<double>& weights) {
    ExactSum sum;
    for (double w : weights) sum.Add(scale.UnitsOf(w));
    return sum;
}

// `count` weights in units: the units added up by doubling.
ExactSum Times(WeightUnits units, std::uint64_t count) {
    ExactSum sum, power;
    power.Add(units);
    for (; count > 0; count >>= 1) {
        if (count & 1u) sum.Add(power);
        const ExactSum copy = power;
        power.Add(copy);
    }
    return sum;
}

TEST(ExactWeightsTest, EqualWeightsGiveTheProductOfTheCountAndTheWeight) {
    std::mt19937_64 random(42);
    std::vector<double> weights = {1.0,    0.1,     1.0 / 3.0,     327.3961,
                                   2.5e-7, 1.5e300, 123456789.123, std::nextafter(1.0, 2.0)};
    for (int i = 0; i < 50; ++i) {
        weights.push_back(
            std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 60)));
    }
    for (double w : weights) {
        const WeightScale scale(&w, 1);
        for (std::uint64_t count :
             {1ull, 2ull, 3ull, 7ull, 1000ull, 999983ull, 123456789ull, (1ull << 40) + 12345ull}) {
            ExactSum one_by_one;
            for (std::uint64_t k = 0; k < count % 100; ++k) one_by_one.Add(scale.UnitsOf(w));
            ExactSum sum = Times(scale.UnitsOf(w), count - count % 100);
            sum.Add(one_by_one);
            ASSERT_EQ(scale.ValueOf(sum), static_cast<double>(count) * w) << w << " x " << count;
        }
    }
}

TEST(ExactWeightsTest, AnyOrderAndAnySplitGiveTheSameBits) {
    std::mt19937_64 random(7);
    std::vector<double> weights;
    for (int i = 0; i < 5000; ++i) {
        weights.push_back(
            std::ldexp(static_cast<double>(random() >> 11), -60 + (int)(random() % 40)));
    }
    weights.push_back(0.0);
    const WeightScale scale(weights.data(), weights.size());
    const ExactSum whole = SumOf(scale, weights);
    // In parts, through the limbs the parts travel in, added limb by limb.
    for (int round = 0; round < 3; ++round) {
        std::shuffle(weights.begin(), weights.end(), random);
        double limbs[6] = {0, 0, 0, 0, 0, 0};
        for (std::size_t from = 0; from < weights.size(); from += 700 + round * 300) {
            const std::vector<double> part(
                weights.begin() + from,
                weights.begin() + std::min(weights.size(), from + 700 + round * 300));
            double some[6];
            SumToLimbs(SumOf(WeightScale::OfExponent(scale.Exponent()), part), some);
            for (int i = 0; i < 6; ++i) limbs[i] += some[i];
        }
        const ExactSum again = LimbsToSum(limbs);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(again.limb[i], whole.limb[i]);
    }
    // Counts up and down (a difference array) come back to the sum.
    ExactSum changes = whole;
    for (double w : weights) changes.Subtract(scale.UnitsOf(w));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(changes.limb[i], 0u);
}

TEST(ExactWeightsTest, SumsAreRoundedOnceToTheNearestTiesToEven) {
    const WeightScale ones = WeightScale::OfExponent(0);
    struct Case {
        std::uint64_t low, high;
        double expected;
    };
    const double two53 = 9007199254740992.0;
    const Case cases[] = {
        {0, 0, 0.0},
        {(1ull << 53) + 1, 0, two53},                // a tie, to the even neighbour below
        {(1ull << 53) + 3, 0, two53 + 4.0},          // a tie, to the even neighbour above
        {(1ull << 54) + 3, 0, 18014398509481988.0},  // above half: up
        {0, 1, 18446744073709551616.0},              // 2^64
        {1, 1u << 20, std::ldexp(1.0, 84) + 0.0},    // the low bit far below the last place
    };
    for (const Case& c : cases) {
        ExactSum sum;
        sum.Add(WeightUnits{c.low, c.high});
        EXPECT_EQ(ones.ValueOf(sum), c.expected) << c.low << " " << c.high;
    }
    // Just above a tie rounds up: 2^120 + 2^67 + 1 is nearer 2^120 + 2^68.
    ExactSum above;
    above.Add(WeightUnits{1, 1ull << 56});
    above.Add(WeightUnits{0, 1ull << 3});
    EXPECT_EQ(ones.ValueOf(above), std::ldexp(1.0, 120) + std::ldexp(1.0, 68));
    EXPECT_EQ(WeightScale::OfExponent(-3).ValueOf(above),
              std::ldexp(1.0, 117) + std::ldexp(1.0, 65));
}

TEST(ExactWeightsTest, WeightsThatCannotBeAddedExactlyAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> refused = {
        {1.0, -0.5}, {std::nan("")}, {inf}, {1e-30, 1e30}};
    for (const std::vector<double>& w : refused) {
        EXPECT_THROW(WeightScale(w.data(), w.size()), std::invalid_argument) << w[0];
    }
    const double wide[] = {1e-10, 1e10};
    EXPECT_NO_THROW(WeightScale(wide, 2));
    // A weight finer than the run's unit is no whole number of units.
    const double one = 1.0;
    EXPECT_THROW(WeightScale(&one, 1).UnitsOf(0.5), std::invalid_argument);
}

}  // namespace
