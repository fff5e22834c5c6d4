// The cigarettes-per-day texts of the in-memory runs: which ages are listed, and
// how each value is written (truncated toward zero; values without a 32-bit
// integer as INT_MIN), in both formats, around the short forms of small values;
// and the keys texts are found again by.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "run/cpd_runs.h"
#include "run/cpd_text.h"

namespace {

// One person's smoking history with the text expected in each format. Two tests share these cases:
// one makes the text from the history itself, the other from the runs of constant intensity taken
// from it, and both must arrive at the same strings.
struct TextCase {
    const char* name;
    short initAge;
    short cessAge;
    short yearOfBirth;
    std::vector<double> values;  // by age from initiation; the rest are 7
    // Values alone, joined by a comma and a space. An empty string stands for a person without a
    // listed age.
    const char* sparse;
    // The same values, each in brackets after its age.
    const char* legacy;
};

// A history with cigarettes per day `values` from the initiation age on (the
// rest are 7).
struct History {
    History(short initAge, short cessAge, short yearOfBirth, const std::vector<double>& values,
            short deathAge = kNotApplicable) {
        // The index counts years since initiation, not ages: with initiation at 20, entry 2 is the
        // value at age 22. The whole array is filled, so a case that lists too few values shows up
        // as a 7 in its text.
        for (int j = 0; j < kCPDByAgeEntries; ++j) {
            cpd[j] = j < static_cast<int>(values.size()) ? values[j] : 7.0;
        }
        // The history is built from this object's own array, so keep the History alive for as long
        // as its value is in use.
        value = PersonHistory{Person{0, 0, yearOfBirth}, initAge, cessAge, deathAge, cpd, 0.0};
    }
    double cpd[kCPDByAgeEntries];
    PersonHistory value;
};

// Goes the two steps of a text: the history is reduced to a key, then the text is written from the
// key alone. A key of no words means that no age is listed, and the text is then empty without a
// call to ComposeCpdText.
std::string Compose(const TextCase& c, CpdFormat format) {
    const History history(c.initAge, c.cessAge, c.yearOfBirth, c.values);
    std::uint64_t key[kCpdTextKeyCapacity];
    const int words = MakeCpdTextKey(history.value, format, key);
    std::vector<char> out(kCpdTextCapacity);
    // The returned length bounds the string, so the buffer needs no terminating zero.
    return std::string(out.data(), words > 0 ? ComposeCpdText(key, words, out.data()) : 0);
}

std::vector<TextCase> TextCases() {
    const short kStillSmoking = kNotApplicable;
    // For a person who never quits the list ends at the age reached in the cutoff year. Born 20
    // years before it and smoking from 17, the person has the four ages 17 to 20, the last with
    // the filler value 7.
    const short lateBirth = static_cast<short>(wSIM_CUTOFF_YEAR - 20);  // age 20 at the cutoff
    // Both end ages are listed, so 10 to 15 takes six values. Truncation turns 20.9 into 20 and
    // -0.5 into 0 without a sign; 2147483647.9 still fits after truncation, while 2147483648.0
    // does not and is written as -2147483648.
    return {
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
}

TEST(CpdText, ListsTheSmokingAgesWithEachValueWrittenInFull) {
    for (const TextCase& c : TextCases()) {
        EXPECT_EQ(Compose(c, CpdFormat::Sparse), c.sparse) << c.name;
        EXPECT_EQ(Compose(c, CpdFormat::Legacy), c.legacy) << c.name;
    }
}

// The texts a caller makes from runs that travelled instead of texts: the runs
// of every listed age, the years after death included, give the engine's text.
TEST(CpdText, TheRunsOfTheListedAgesMakeTheEngineText) {
    for (const TextCase& c : TextCases()) {
        // No death, death at initiation and death five years before it: the expected text is the
        // same for all three. The cast is needed because the subtraction gives an int, and the
        // elements of a braced list in a loop must share one type.
        for (const short death : {kNotApplicable, c.initAge, static_cast<short>(c.initAge - 5)}) {
            const History history(c.initAge, c.cessAge, c.yearOfBirth, c.values, death);
            std::vector<CpdRun> runs;
            // With Listed the runs go on past the age at death. Row 3 is arbitrary, as the key is
            // made from ages and values only.
            AppendCpdRuns(3, history.value, runs, CpdRunAges::Listed);
            std::vector<std::int32_t> from, to, cpd;
            // CpdTextKeyOfRuns reads the runs as three parallel columns, so one index must mean
            // the same run in each.
            for (const CpdRun& r : runs) {
                from.push_back(r.fromAge);
                to.push_back(r.toAge);
                cpd.push_back(r.cpd);
            }
            for (const CpdFormat format : {CpdFormat::Sparse, CpdFormat::Legacy}) {
                std::uint64_t key[kCpdTextKeyCapacity];
                const int words =
                    CpdTextKeyOfRuns(from.data(), to.data(), cpd.data(), runs.size(), format, key);
                std::vector<char> out(kCpdTextCapacity);
                const std::string text(out.data(),
                                       words > 0 ? ComposeCpdText(key, words, out.data()) : 0);
                EXPECT_EQ(text, format == CpdFormat::Sparse ? c.sparse : c.legacy)
                    << c.name << ", death at " << death;
            }
        }
    }
}

TEST(CpdText, RunsThatAreNoPersonsListedAgesAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> from, to;
    };
    // Runs must follow one another without a break: 20-21 then 23-25 leaves out 22, and 20-22 then
    // 21-25 holds 21 and 22 twice. The other cases break the order within a run or the age range 0
    // to 99.
    const Case cases[] = {
        {"a gap", {20, 23}, {21, 25}},
        {"an overlap", {20, 21}, {22, 25}},
        {"a run that ends before it starts", {20}, {19}},
        {"a negative age", {-1}, {3}},
        {"past age 99", {98}, {100}},
    };
    for (const Case& c : cases) {
        // One ordinary value for each run, so that only the ages can be the reason for the
        // refusal.
        const std::vector<std::int32_t> cpd(c.from.size(), 10);
        std::uint64_t key[kCpdTextKeyCapacity];
        EXPECT_THROW(CpdTextKeyOfRuns(c.from.data(), c.to.data(), cpd.data(), c.from.size(),
                                      CpdFormat::Sparse, key),
                     std::invalid_argument)
            << c.name;
    }
}

TEST(CpdText, TheLongestTextFitsTheCapacity) {
    // A hundred ages of values with the longest decimal form, from age 0.
    TextCase c{"longest", 0, 99, 1950, std::vector<double>(kCPDByAgeEntries, -2147483648.0),
               "",        ""};
    // The legacy format is the longer one, as it adds the age and brackets to each value. The
    // value has 11 characters, which makes 15 with a one-digit age and 16 with two digits: 150 +
    // 1440 + 198 = 1788 in all.
    const std::string legacy = Compose(c, CpdFormat::Legacy);
    // "a (v)" with ages of one digit, then two, and 99 separators.
    EXPECT_EQ(legacy.size(), 10u * 15u + 90u * 16u + 99u * 2u);
    EXPECT_LE(static_cast<int>(legacy.size()), kCpdTextCapacity);
    EXPECT_EQ(legacy.substr(0, 20), "0 (-2147483648), 1 (");
}

// Has no expected text, since the texts of the cases are compared with one another.
struct KeyCase {
    const char* name;
    short initAge;
    short cessAge;
    std::vector<double> values;
};

std::vector<std::uint64_t> Key(const KeyCase& c, CpdFormat format) {
    const History history(c.initAge, c.cessAge, 1950, c.values);
    std::vector<std::uint64_t> key(kCpdTextKeyCapacity);
    // Cut to the words in use, so that comparing two vectors compares length and content of the
    // keys and no unused words. A person without a listed age gets an empty vector.
    key.resize(MakeCpdTextKey(history.value, format, key.data()));
    return key;
}

// Spells out pairs of value and count: {20, 5}, {30, 6} becomes five times 20 and then six times
// 30, the eleven values of ages 20 to 30.
std::vector<double> Runs(std::initializer_list<std::pair<double, int>> runs) {
    std::vector<double> values;
    for (const auto& run : runs) values.insert(values.end(), run.second, run.first);
    return values;
}

// A text column reuses the string of a key it has met: equal keys must mean
// equal texts, and the sparse texts of persons who differ only in their
// initiation age should share a key.
TEST(CpdText, EqualKeysMakeEqualTexts) {
    // The order matters: the checks at the end take the first two cases as the pair that differs
    // only in initiation age, and the last as the one without a listed age.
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
    for (const CpdFormat format : {CpdFormat::Sparse, CpdFormat::Legacy}) {
        std::vector<std::vector<std::uint64_t>> keys;
        std::vector<std::string> texts;
        for (const KeyCase& c : cases) {
            keys.push_back(Key(c, format));
            std::vector<char> out(kCpdTextCapacity);
            texts.emplace_back(
                out.data(), keys.back().empty()
                                ? 0
                                : ComposeCpdText(keys.back().data(),
                                                 static_cast<int>(keys.back().size()), out.data()));
        }
        for (std::size_t a = 0; a < cases.size(); ++a) {
            for (std::size_t b = a + 1; b < cases.size(); ++b) {
                // Only this direction is required. Different keys may still give the same text,
                // which costs a reuse but does not make a text wrong.
                if (keys[a] == keys[b]) {
                    EXPECT_EQ(texts[a], texts[b]) << cases[a].name << " / " << cases[b].name;
                }
            }
        }
        // Ages 20-30 and 25-35 with the same values read alike in the sparse format. The legacy
        // text names the ages, so a shared key there would give one of the two persons the wrong
        // ages.
        EXPECT_EQ(keys[0] == keys[1], format == CpdFormat::Sparse);
        EXPECT_TRUE(keys.back().empty());
    }
}

// Runs of constant intensity hold what the sparse text shows, up to the age at
// death: each run's value at each of its ages, the values as the text writes them.
TEST(CpdRuns, ExpandToTheSparseTextUpToTheAgeOfDeath) {
    struct Case {
        const char* name;
        short initAge, cessAge, deathAge;
        std::vector<double> values;
        std::vector<CpdRun> runs;  // rows 7
    };
    const short kAlive = kNotApplicable;
    // Neighbouring ages join a run when their written values agree, not their doubles: 20.7 and
    // 20.2 both become 20 and make the run 22-23, and NAN and 2147483648.0 join as INT32_MIN.
    // Death ends the last run at that age, itself included; death before initiation leaves no run.
    const Case cases[] = {
        {"quitter, alive",
         20,
         24,
         kAlive,
         {10, 10, 20.7, 20.2, 3},
         {{7, 20, 21, 10}, {7, 22, 23, 20}, {7, 24, 24, 3}}},
        {"dies in the year of quitting",
         20,
         22,
         22,
         {10, 20, 20},
         {{7, 20, 20, 10}, {7, 21, 22, 20}}},
        {"dies while smoking",
         20,
         kNotApplicable,
         22,
         {10, 20, 20, 30},
         {{7, 20, 20, 10}, {7, 21, 22, 20}}},
        {"dies after quitting", 30, 31, 60, {5, 5}, {{7, 30, 31, 5}}},
        {"dies before the initiation age", 20, 25, 12, {10}, {}},
        {"dies at the initiation age", 20, 25, 20, {10, 30}, {{7, 20, 20, 10}}},
        {"never quits: to age 99",
         96,
         kNotApplicable,
         kAlive,
         {1, 1, 2, 2, 2},
         {{7, 96, 97, 1}, {7, 98, 99, 2}}},
        {"no 32-bit integer", 40, 41, kAlive, {NAN, 2147483648.0}, {{7, 40, 41, INT32_MIN}}},
        {"initiation after 99", 100, 101, kAlive, {1, 2}, {}},
    };
    for (const Case& c : cases) {
        const History history(c.initAge, c.cessAge, 1950, c.values, c.deathAge);
        std::vector<CpdRun> runs;
        // Without the Listed argument the runs stop at the age at death.
        AppendCpdRuns(7, history.value, runs);
        // Must stop the test on a mismatch, because the loop below indexes the expected runs by
        // the same position.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
        std::string expanded;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].row, c.runs[i].row) << c.name;
            EXPECT_EQ(runs[i].fromAge, c.runs[i].fromAge) << c.name << " run " << i;
            EXPECT_EQ(runs[i].toAge, c.runs[i].toAge) << c.name << " run " << i;
            EXPECT_EQ(runs[i].cpd, c.runs[i].cpd) << c.name << " run " << i;
            for (int age = runs[i].fromAge; age <= runs[i].toAge; ++age) {
                expanded += (expanded.empty() ? "" : ", ") + std::to_string(runs[i].cpd);
            }
        }
        // Expanded, the runs are the sparse text cut at the age of death.
        const TextCase text{c.name, c.initAge, c.cessAge, 1950, c.values, "", ""};
        // Compose builds its history without an age at death, so this text covers the years after
        // death too.
        const std::string sparse = Compose(text, CpdFormat::Sparse);
        // A prefix check alone would accept runs that end too early, even none; the comparison
        // with the expected runs above rules that out, and for the living the whole text must
        // match.
        EXPECT_EQ(expanded, sparse.substr(0, expanded.size())) << c.name;
        if (c.deathAge == kAlive) {
            EXPECT_EQ(expanded, sparse) << c.name;
        }
    }
}

}  // namespace
