/*
 * Pins down the legacy text helpers: the checks on numeric arguments, the reading of a leading
 * number, comma-separated lists, path joining, case conversion and the minimum of two shorts. Most
 * tests run a table of inputs and expected results, with the input in the trace or message, so a
 * new edge case is usually one more row. Null and empty inputs have defined results that differ
 * between helpers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "legacy/text_utils.h"

namespace {

struct NumericCase {
    const char* text;
    bool longInt, shortInt, numReps, seed;
};

TEST(TextUtils, NumericTextChecks) {
    // Length counts as well as value: "0000000001" passes the long check with ten digits, but one
    // more zero fails it. "10000000" is the largest repetition count accepted, 0 is refused there,
    // and "-1" passes only as a seed.
    const NumericCase cases[] = {
        {"", true, true, false, true},
        {"0", true, true, false, true},
        {"007", true, true, true, true},
        {"1", true, true, true, true},
        {"32767", true, true, true, true},
        {"32768", true, false, true, true},
        {"99999", true, false, true, true},
        {"100000", true, false, true, true},
        {"10000000", true, false, true, true},
        {"10000001", true, false, false, true},
        {"999999999", true, false, false, true},
        {"2147483647", true, false, false, true},
        {"2147483648", false, false, false, false},
        {"0000000001", true, false, true, true},
        {"00000000001", false, false, false, false},
        {"-1", false, false, false, true},
        {"-2", false, false, false, false},
        {"-5", false, false, false, false},
        {"+5", false, false, false, false},
        {"12a", false, false, false, false},
        {" 12", false, false, false, false},
        {"1.5", false, false, false, false},
        {"\xd9\xa3", false, false, false, false},  // a non-ASCII digit
    };
    for (const NumericCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(IsPosLongInt(c.text), c.longInt);
        EXPECT_EQ(IsPosShortInt(c.text), c.shortInt);
        EXPECT_EQ(IsValidNumReps(c.text), c.numReps);
        EXPECT_EQ(IsValidSeed(c.text), c.seed);
    }
}

// The atoi rule, without cutting the value down to int or short.
TEST(TextUtils, LongOfReadsTheLeadingNumberWhole) {
    struct ValueCase {
        const char* text;
        long value;
    };
    // 65536 would become 0 in a 16-bit short and 4294967296 would become 0 in a 32-bit int, so
    // these rows show any narrowing. A number too large for long saturates.
    const ValueCase cases[] = {
        {"1950", 1950},
        {"", 0},
        {"X=1", 0},
        {" \t+12a", 12},
        {"-7", -7},
        {"65536", 65536},
        {"4294967296", 4294967296L},
        {"-2147483649", -2147483649L},
        {"1.9", 1},
        {"99999999999999999999999", LONG_MAX},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(LongOf(c.text), c.value);
    }
}

TEST(TextUtils, ImmediateCessationYearIsZeroOrWithinTheSimulatedYears) {
    struct YearCase {
        const char* text;
        bool valid;
    };
    // Empty text and "0000" count as zero, and both ends, 1910 and 2200, are valid. Unlike LongOf,
    // this check takes no leading space and no trailing text.
    const YearCase cases[] = {{"0", true},     {"1910", true},   {"2200", true},
                              {"", true},      {"0000", true},   {"1909", false},
                              {"2201", false}, {"1", false},     {"40000", false},
                              {"-1", false},   {"1950x", false}, {" 1950", false}};
    for (const YearCase& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(IsValidImmCessYear(c.text), c.valid);
    }
    EXPECT_FALSE(IsValidImmCessYear(nullptr));
}

TEST(TextUtils, NullTextsAreRejectedOrEmpty) {
    EXPECT_FALSE(IsPosLongInt(nullptr));
    EXPECT_FALSE(IsPosShortInt(nullptr));
    EXPECT_FALSE(IsValidNumReps(nullptr));
    EXPECT_FALSE(IsValidSeed(nullptr));
    EXPECT_EQ(CountVectorValues(nullptr), 0);
    // Starts out filled, so the empty result proves that LoadValue wrote the terminator even for a
    // null list.
    char dst[4] = "xyz";
    LoadValue(dst, nullptr, 0);
    EXPECT_STREQ(dst, "");
}

struct VectorCase {
    const char* list;
    int count;
    // Only the first count entries are read; the rest are null.
    const char* fields[4];
};

TEST(TextUtils, CommaSeparatedFieldsSkipEmptyOnes) {
    const VectorCase cases[] = {
        {"", 0, {}},
        {",,,", 0, {}},
        {"7", 1, {"7"}},
        {"1,,2,", 2, {"1", "2"}},
        {",a,b ,c", 3, {"a", "b ", "c"}},
        {"12345,12345,1", 3, {"12345", "12345", "1"}},
    };
    for (const VectorCase& c : cases) {
        SCOPED_TRACE(std::string("list \"") + c.list + "\"");
        // A copy to compare with afterwards, since splitting must not cut the caller's list in
        // place.
        const std::string before = c.list;
        ASSERT_EQ(CountVectorValues(c.list), c.count);
        char dst[32];
        for (int i = 0; i < c.count; ++i) {
            // The index counts the fields that are not empty: in "1,,2," index 1 is "2". No buffer
            // size is passed, so dst must have room for the longest field.
            LoadValue(dst, c.list, i);
            EXPECT_STREQ(dst, c.fields[i]);
        }
        // An index one past the last field gives an empty string.
        LoadValue(dst, c.list, c.count);
        EXPECT_STREQ(dst, "");
        EXPECT_EQ(before, c.list);
    }
}

struct PathCase {
    const char* folder;
    const char* name;
    const char* expected;
};

TEST(TextUtils, AssignFilenameJoinsWithThePlatformSeparator) {
#if defined(_WIN32)
    // Only a backslash counts as a separator already present here, so "data/" gets one more.
    const PathCase cases[] = {
        {"data", "x.csv", "data\\x.csv"},
        {"data\\", "x.csv", "data\\x.csv"},
        {"data/", "x.csv", "data/\\x.csv"},
        {"", "x.csv", "x.csv"},
    };
#else
    // Either slash at the end of the folder is kept and nothing is added. An empty folder gives
    // the bare name, as a leading slash would turn it into an absolute path.
    const PathCase cases[] = {
        {"data", "x.csv", "data/x.csv"},
        {"data/", "x.csv", "data/x.csv"},
        {"data\\", "x.csv", "data\\x.csv"},
        {"/", "smok/cpd.csv", "/smok/cpd.csv"},
        {"", "x.csv", "x.csv"},
        {"./extdata/", "mort/acm.csv", "./extdata/mort/acm.csv"},
        {"data", "", "data/"},
    };
#endif
    for (const PathCase& c : cases) {
        // The result is a new array that the caller must free with delete[].
        std::unique_ptr<char[]> path(AssignFilename(c.folder, c.name));
        EXPECT_STREQ(path.get(), c.expected) << "folder \"" << c.folder << "\"";
    }
}

TEST(TextUtils, CaseConversionIsAsciiOnlyAndInPlace) {
    // A writable array, because the conversion changes it in place and returns the same pointer.
    // The last two bytes are one UTF-8 letter and must stay as they are.
    char text[] = "MixEd 1,a_z\xc3\xa9";
    EXPECT_EQ(Str_toupper(text), text);
    EXPECT_STREQ(text, "MIXED 1,A_Z\xc3\xa9");
    EXPECT_EQ(Str_tolower(text), text);
    EXPECT_STREQ(text, "mixed 1,a_z\xc3\xa9");
    EXPECT_EQ(Str_toupper(nullptr), nullptr);
}

TEST(TextUtils, MinOfShorts) {
    // Both orders are tried, so returning a fixed argument would fail.
    EXPECT_EQ(min(short{3}, short{-4}), -4);
    EXPECT_EQ(min(short{-4}, short{3}), -4);
    EXPECT_EQ(min(short{32767}, short{32767}), 32767);
}

}  // namespace
