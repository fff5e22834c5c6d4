// The cigarettes-per-day texts of the in-memory runs: which ages are listed, and
// how each value is written (truncated toward zero; values without a 32-bit
// integer as INT_MIN), in both formats, around the short forms of small values;
// and the keys texts are found again by.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "rinterface/cpd_text.h"
#include "table_test_support.h"

namespace {

// One person's smoking history with the text expected in each format. The rows are
// brace-initialised by position, so a new field has to be added to every row in the same place.
struct TextCase {
    const char* name;
    short initAge;
    short cessAge;
    short yearOfBirth;
    std::vector<double> values;  // by age from initiation; the rest are 7
    const char* sparse;
    const char* legacy;
};

// Overwrites all 100 ages, both smoking ages and the birth year on each call, so one simulator can
// serve case after case without values left over from the last one. The text is not made from the
// simulator directly: the key is built first and the text is composed from the key alone.
std::string Compose(Smoking_Simulator& sim, const TextCase& c, CpdFormat format) {
    for (int j = 0; j < kCPDByAgeEntries; ++j) {
        // The filler 7 makes a wrong range visible. The still-smoking case gives values for 17, 18
        // and 19 only, and its expected text ends in a 7 for age 20.
        sim.gdCPDByAge[j] = j < static_cast<int>(c.values.size()) ? c.values[j] : 7.0;
    }
    sim.gwInitAge = c.initAge;
    sim.gwCessAge = c.cessAge;
    sim.gwYOB = c.yearOfBirth;
    std::uint64_t key[kCpdTextKeyCapacity];
    const int words = MakeCpdTextKey(sim, format, key);
    std::vector<char> out(kCpdTextCapacity);
    // A key of no words means there is no age to list. ComposeCpdText is then not called, and the
    // zero length gives an empty string.
    return std::string(out.data(), words > 0 ? ComposeCpdText(key, words, out.data()) : 0);
}

TEST(CpdText, ListsTheSmokingAgesWithEachValueWrittenInFull) {
    const short kStillSmoking = kNotApplicable;
    // Derived from the cutoff rather than written as a year, so the last listed age stays 20 if
    // the cutoff is changed.
    const short lateBirth = static_cast<short>(wSIM_CUTOFF_YEAR - 20);  // age 20 at the cutoff
    // The values sit on both sides of the limits. 2147483647.9 still truncates to a 32-bit
    // integer, while 2147483648.0 does not and becomes INT_MIN. -0.5 truncates to 0 and must be
    // written without a sign.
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
    // The value takes 11 characters; with the space and the parentheses that is 14, plus one or
    // two digits of age. The sum below is 150 + 1440 + 198 = 1788 characters.
    const std::string legacy = Compose(*sim, c, CpdFormat::Legacy);
    // "a (v)" with ages of one digit, then two, and 99 separators.
    EXPECT_EQ(legacy.size(), 10u * 15u + 90u * 16u + 99u * 2u);
    EXPECT_LE(static_cast<int>(legacy.size()), kCpdTextCapacity);
    EXPECT_EQ(legacy.substr(0, 20), "0 (-2147483648), 1 (");
}

struct KeyCase {
    const char* name;
    short initAge;
    short cessAge;
    std::vector<double> values;
};

// Sets up the simulator as Compose does, but with a fixed birth year, and returns the key itself.
// The vector is allocated at full capacity for MakeCpdTextKey to write into, then cut to the words
// used, so comparing two vectors compares whole keys.
std::vector<std::uint64_t> Key(Smoking_Simulator& sim, const KeyCase& c, CpdFormat format) {
    for (int j = 0; j < kCPDByAgeEntries; ++j) {
        sim.gdCPDByAge[j] = j < static_cast<int>(c.values.size()) ? c.values[j] : 7.0;
    }
    sim.gwInitAge = c.initAge;
    sim.gwCessAge = c.cessAge;
    sim.gwYOB = 1950;
    std::vector<std::uint64_t> key(kCpdTextKeyCapacity);
    key.resize(MakeCpdTextKey(sim, format, key.data()));
    return key;
}

// Expands value and count pairs into one value per age: {{20, 5}, {30, 6}} gives five 20s and six
// 30s, the eleven ages from 20 to 30.
std::vector<double> Runs(std::initializer_list<std::pair<double, int>> runs) {
    std::vector<double> values;
    for (const auto& run : runs) values.insert(values.end(), run.second, run.first);
    return values;
}

// A text column reuses the string of a key it has met: equal keys must mean
// equal texts, and the sparse texts of persons who differ only in their
// initiation age should share a key.
TEST(CpdText, EqualKeysMakeEqualTexts) {
    // The order matters: the checks after the loops take the first two rows as the same history
    // begun at different ages, and the last row as the one without any text.
    const std::vector<KeyCase> cases = {
        {"eleven ages of 20", 20, 30, Runs({{20, 11}})},
        {"the same from 25", 25, 35, Runs({{20, 11}})},
        {"two runs", 20, 30, Runs({{20, 5}, {30, 6}})},
        {"two runs, the switch a year later", 20, 30, Runs({{20, 6}, {30, 5}})},
        {"three runs", 20, 30, Runs({{20, 5}, {30, 1}, {20, 5}})},
        {"one age more", 20, 31, Runs({{20, 12}})},
        {"truncated to 20", 20, 30, Runs({{20.5, 11}})},
        {"zero", 20, 30, Runs({{0.0, 11}})},
        {"negative zero", 20, 30, Runs({{-0.0, 11}})},
        {"large values", 20, 30, Runs({{12345, 3}, {-7, 8}})},
        {"no 32-bit integer", 20, 30, Runs({{NAN, 11}})},
        {"initiation after 99", 100, 101, Runs({{20, 2}})},
    };
    auto sim = table_test::EmptySimulator();
    for (const CpdFormat format : {CpdFormat::Sparse, CpdFormat::Legacy}) {
        std::vector<std::vector<std::uint64_t>> keys;
        std::vector<std::string> texts;
        for (const KeyCase& c : cases) {
            keys.push_back(Key(*sim, c, format));
            std::vector<char> out(kCpdTextCapacity);
            texts.emplace_back(
                out.data(), keys.back().empty()
                                ? 0
                                : ComposeCpdText(keys.back().data(),
                                                 static_cast<int>(keys.back().size()), out.data()));
        }
        for (std::size_t a = 0; a < cases.size(); ++a) {
            for (std::size_t b = a + 1; b < cases.size(); ++b) {
                // Only this direction is required. Different keys with the same text, as 20 and
                // 20.5 may have, would cost a reuse but never give a wrong text.
                if (keys[a] == keys[b]) {
                    EXPECT_EQ(texts[a], texts[b]) << cases[a].name << " / " << cases[b].name;
                }
            }
        }
        // The sparse text holds values only, so 20 to 30 and 25 to 35 read the same. The legacy
        // text names the ages, so a shared key there would return the wrong text.
        EXPECT_EQ(keys[0] == keys[1], format == CpdFormat::Sparse);
        EXPECT_TRUE(keys.back().empty());
    }
}

}  // namespace
