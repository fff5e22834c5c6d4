// The cigarettes-per-day texts of the in-memory runs: which ages are listed, and
// how each value is written (truncated toward zero; values without a 32-bit
// integer as INT_MIN), in both formats, around the short forms of small values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rinterface/cpd_text.h"
#include "table_test_support.h"

namespace {

struct TextCase {
    const char* name;
    short initAge;
    short cessAge;
    short yearOfBirth;
    std::vector<double> values;  // by age from initiation; the rest are 7
    const char* sparse;
    const char* legacy;
};

std::string Compose(Smoking_Simulator& sim, const TextCase& c, CpdFormat format) {
    for (int j = 0; j < kCPDByAgeEntries; ++j) {
        sim.gdCPDByAge[j] = j < static_cast<int>(c.values.size()) ? c.values[j] : 7.0;
    }
    sim.gwInitAge = c.initAge;
    sim.gwCessAge = c.cessAge;
    sim.gwYOB = c.yearOfBirth;
    std::vector<char> out(kCpdTextCapacity);
    return std::string(out.data(), ComposeCpdText(sim, format, out.data()));
}

TEST(CpdText, ListsTheSmokingAgesWithEachValueWrittenInFull) {
    const short kStillSmoking = kNotApplicable;
    const short lateBirth = static_cast<short>(wSIM_CUTOFF_YEAR - 20);  // age 20 at the cutoff
    const TextCase cases[] = {
        {"one age", 30, 30, 1950, {20.9}, "20", "30 (20)"},
        {"short forms and their edges",
         10,
         15,
         1950,
         {0, 9, 10, 99, 100, 5},
         "0, 9, 10, 99, 100, 5",
         "10 (0), 11 (9), 12 (10), 13 (99), 14 (100), 15 (5)"},
        {"large, negative and truncated values after the first",
         20,
         25,
         1950,
         {12345, -1, -0.5, 2147483647.9, -2147483648.0, 99.99},
         "12345, -1, 0, 2147483647, -2147483648, 99",
         "20 (12345), 21 (-1), 22 (0), 23 (2147483647), 24 (-2147483648), 25 (99)"},
        {"no 32-bit integer",
         20,
         22,
         1950,
         {NAN, 2147483648.0, -1e300},
         "-2147483648, -2147483648, -2147483648",
         "20 (-2147483648), 21 (-2147483648), 22 (-2147483648)"},
        {"a large first value", 40, 41, 1950, {-250, 3}, "-250, 3", "40 (-250), 41 (3)"},
        {"still smoking: to the age at the cutoff",
         17,
         kStillSmoking,
         lateBirth,
         {1, 2, 3},
         "1, 2, 3, 7",
         "17 (1), 18 (2), 19 (3), 20 (7)"},
        {"no further than age 99",
         96,
         kStillSmoking,
         1950,
         {1, 2, 3, 4, 5},
         "1, 2, 3, 4",
         "96 (1), 97 (2), 98 (3), 99 (4)"},
        {"initiation after 99", 100, 101, 1950, {1, 2}, "", ""},
        {"cessation before initiation", 30, 29, 1950, {1}, "", ""},
    };
    auto sim = table_test::EmptySimulator();
    for (const TextCase& c : cases) {
        EXPECT_EQ(Compose(*sim, c, CpdFormat::Sparse), c.sparse) << c.name;
        EXPECT_EQ(Compose(*sim, c, CpdFormat::Legacy), c.legacy) << c.name;
    }
}

TEST(CpdText, TheLongestTextFitsTheCapacity) {
    // A hundred ages of values with the longest decimal form, from age 0.
    TextCase c{"longest", 0, 99, 1950, std::vector<double>(kCPDByAgeEntries, -2147483648.0),
               "",        ""};
    auto sim = table_test::EmptySimulator();
    const std::string legacy = Compose(*sim, c, CpdFormat::Legacy);
    // "a (v)" with ages of one digit, then two, and 99 separators.
    EXPECT_EQ(legacy.size(), 10u * 15u + 90u * 16u + 99u * 2u);
    EXPECT_LE(static_cast<int>(legacy.size()), kCpdTextCapacity);
    EXPECT_EQ(legacy.substr(0, 20), "0 (-2147483648), 1 (");
}

}  // namespace
