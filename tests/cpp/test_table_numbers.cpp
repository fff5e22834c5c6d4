#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/table_file.h"

namespace {

std::uint64_t Bits(double value) {
    // Comparing the doubles themselves would let -0.0 pass for 0.0 and would make a NaN differ
    // from itself. memcpy reads the representation without breaking the aliasing rules.
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A random sign ('-', '+' or none) and fewer than `maxDigits` random digits.
std::string SignedDigits(std::mt19937_64& gen, unsigned maxDigits) {
    std::string text;
    // Values 0 and 3 both mean no sign, so half of the texts have none.
    const unsigned sign = gen() % 4;
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    // The count runs from 0 to maxDigits - 1, so the result can be empty or a lone sign; the
    // converters must cope with both.
    const int digits = static_cast<int>(gen() % maxDigits);
    for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + gen() % 10);
    return text;
}

// Digits, points and signs in every arrangement, with tails that end or extend a
// number, next to strtod, bit for bit (signs of zero and NaN payloads included).
TEST(TableNumbers, CellTextsConvertExactlyAsStrtodDoes) {
    // Texts without a number, such as "." and "", give 0, and 1e400 overflows to infinity.
    // "123456789012345" and the text after it step from 15 to 16 digits, and the two tiny
    // fractions differ by one decimal place.
    const char* fixed[] = {"0",
                           "-0",
                           "+0",
                           "0.294767",
                           "-1",
                           ".",
                           "-.",
                           "+.5",
                           "5.",
                           "1.5e3",
                           "1.5E-3",
                           "2e",
                           "0x1A",
                           "0X1p3",
                           " 0.25",
                           "\t1",
                           "inf",
                           "-nan",
                           "1.2.3",
                           "1e400",
                           "0.1000000000000000055511151231257827",
                           "123456789012345",
                           "1234567890123456",
                           "0.0000000000000000000001",
                           "0.00000000000000000000001",
                           "99999999999999.9",
                           "7;8",
                           ""};
    for (const char* text : fixed) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Bits(table_io::ToDouble(text)), Bits(std::strtod(text, nullptr)));
    }
    std::mt19937_64 gen(9102u);
    // The three empty tails leave the number as it is in 3 of 10 trials. "e5" and "E-2" extend a
    // number, while ";" or "x" must end it without changing its value.
    const char* tails[] = {"", "", "", ";", ",1", "e5", "E-2", "x", " ", "."};
    for (int trial = 0; trial < 200000; ++trial) {
        std::string text = SignedDigits(gen, 18);
        if (gen() % 4 != 0) {
            text += '.';
            const int fraction = static_cast<int>(gen() % 26);
            for (int i = 0; i < fraction; ++i) {
                // A third of the digits are forced to 0 and a tenth of the others are 0 by chance,
                // about 40 percent in all, which makes runs of zeros after the point common.
                text += static_cast<char>('0' + (gen() % 3 == 0 ? 0 : gen() % 10));
            }
        }
        text += tails[gen() % (sizeof tails / sizeof *tails)];
        ASSERT_EQ(Bits(table_io::ToDouble(text.c_str())), Bits(std::strtod(text.c_str(), nullptr)))
            << text;
    }
}

// strtol's leading number, saturated to the range of int.
long SaturatedStrtol(const char* text) {
    // Where long has 64 bits, strtol saturates only at the 64-bit limits, so the value is cut to
    // int afterwards: "2147483648" becomes 2147483647. "-99999999999999999999" first becomes
    // LONG_MIN and then INT_MIN.
    const long value = std::strtol(text, nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value;
}

TEST(TableNumbers, WholeNumberTextsConvertAsSaturatedStrtol) {
    // Base 10 reads "0x10" as 0 and "1e3" as 1, and a doubled sign as in "--1" gives 0. The long
    // text ending in 42 is still 42, so the number of digits alone must not count as overflow.
    const char* fixed[] = {"0",
                           "-0",
                           "+7",
                           "-",
                           "+",
                           "",
                           " 12",
                           "\t-3",
                           "12abc",
                           "1.9",
                           "0x10",
                           "2147483647",
                           "2147483648",
                           "-2147483648",
                           "-2147483649",
                           "999999999999999999",
                           "9999999999999999999",
                           "-99999999999999999999",
                           "000000000000000000000042",
                           "1e3",
                           "--1",
                           "+-1"};
    for (const char* text : fixed) {
        SCOPED_TRACE(text);
        EXPECT_EQ(table_io::ToLong(text), SaturatedStrtol(text));
    }
    std::mt19937_64 gen(4711u);
    const char* tails[] = {"", "", ";", ",1", ".5", " ", "x"};
    for (int trial = 0; trial < 100000; ++trial) {
        // Up to 23 digits, enough to pass the 64-bit range as well as that of int.
        std::string text = SignedDigits(gen, 24);
        text += tails[gen() % (sizeof tails / sizeof *tails)];
        ASSERT_EQ(table_io::ToLong(text.c_str()), SaturatedStrtol(text.c_str())) << text;
    }
}

// Fields of a line: runs of separators count as one, none leads a field, the
// line's end ends the last one.
TEST(TableNumbers, LinesSplitIntoTheirFields) {
    // With '\0' as the separator nothing is split, so "one field" comes back whole, space
    // included. A line of separators alone has no fields.
    const struct {
        const char* line;
        char separator;
        std::vector<std::string> fields;
    } cases[] = {
        {"0,1,1950,.5", ',', {"0", "1", "1950", ".5"}},
        {",,a,,b,", ',', {"a", "b"}},
        {"", ',', {}},
        {",,,", ',', {}},
        {"a;b,c", ';', {"a", "b,c"}},
        {" a , b ", ',', {" a ", " b "}},
        {"one field", '\0', {"one field"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The splitter works on a writable buffer, hence the copy; it has to live as long as the
        // fields are read. For an empty string &text[0] is the terminator, so that case is valid
        // too.
        std::string text = c.line;
        table_io::FieldSplitter split(&text[0], c.separator);
        std::vector<std::string> fields;
        while (const char* field = split.Next()) fields.emplace_back(field);
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(split.Count(), static_cast<int>(c.fields.size()));
        EXPECT_EQ(split.Next(), nullptr);
    }
}

// Numbers read where they stand in the line give what the field cut out gives,
// field by field, for plain numbers next to every kind of other field.
TEST(TableNumbers, FieldsReadInPlaceAsWhenCutOut) {
    // "3;4" and "5,6" hold a separator themselves: either is two fields when its character
    // separates and one otherwise. The empty token adds no field, only neighbouring separators.
    const char* tokens[] = {"0",
                            "-12",
                            "+7",
                            "0.294767",
                            ".5",
                            "5.",
                            ".",
                            "-",
                            "1e5",
                            "2E-3",
                            "0x1A",
                            " 3",
                            "4 ",
                            "abc",
                            "",
                            "1.2.3",
                            "12345678901234567890",
                            "1234567890123456",
                            "99999999999999.9",
                            "3;4",
                            "5,6"};
    const char separators[] = {',', ';', '\0'};
    std::mt19937_64 gen(2718u);
    for (int trial = 0; trial < 20000; ++trial) {
        const char separator = separators[gen() % 3];
        std::string line;
        const int fields = static_cast<int>(gen() % 8);
        for (int f = 0; f < fields; ++f) {
            if (gen() % 5 == 0 && separator != '\0') line += separator;  // a run of separators
            line += tokens[gen() % (sizeof tokens / sizeof *tokens)];
            if (f + 1 < fields && separator != '\0') line += separator;
        }
        // Each splitter gets its own copy, so nothing one does to its line can reach the other.
        std::string cutCopy = line;
        std::string inPlaceCopy = line;
        table_io::FieldSplitter cut(&cutCopy[0], separator);
        table_io::FieldSplitter inPlace(&inPlaceCopy[0], separator);
        for (;;) {
            const char* field = cut.Next();
            // The kind is drawn anew for each field, so both readers take turns on one line and
            // each must leave the position right for the other.
            const bool asDouble = gen() % 2 == 0;
            double value = 0.0;
            long whole = 0;
            // Stays null when the number was read in place; otherwise it points to the text of the
            // field.
            const char* cutText = nullptr;
            const bool read =
                asDouble ? inPlace.NextDouble(value, cutText) : inPlace.NextLong(whole);
            ASSERT_EQ(read, field != nullptr) << line;
            if (field == nullptr) break;
            if (asDouble) {
                ASSERT_EQ(Bits(value), Bits(table_io::ToDouble(field))) << line;
                if (cutText != nullptr) {
                    ASSERT_STREQ(cutText, field) << line;
                } else {
                    // A lone point converts to 0 just like "0", so its text must be handed over
                    // for the caller to tell the two apart.
                    ASSERT_STRNE(field, ".") << line;
                }
            } else {
                ASSERT_EQ(whole, table_io::ToLong(field)) << line;
            }
        }
        ASSERT_EQ(inPlace.Count(), cut.Count()) << line;
    }
}

}  // namespace
