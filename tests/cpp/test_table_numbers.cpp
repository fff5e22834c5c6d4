#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "engine/table_file.h"

namespace {

std::uint64_t Bits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Digits, points and signs in every arrangement, with tails that end or extend a
// number, next to strtod, bit for bit (signs of zero and NaN payloads included).
TEST(TableNumbers, CellTextsConvertExactlyAsStrtodDoes) {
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
    const char* tails[] = {"", "", "", ";", ",1", "e5", "E-2", "x", " ", "."};
    for (int trial = 0; trial < 200000; ++trial) {
        std::string text;
        const unsigned sign = gen() % 4;
        if (sign == 1) text += '-';
        if (sign == 2) text += '+';
        const int whole = static_cast<int>(gen() % 18);
        for (int i = 0; i < whole; ++i) text += static_cast<char>('0' + gen() % 10);
        if (gen() % 4 != 0) {
            text += '.';
            const int fraction = static_cast<int>(gen() % 26);
            for (int i = 0; i < fraction; ++i) {
                text += static_cast<char>('0' + (gen() % 3 == 0 ? 0 : gen() % 10));
            }
        }
        text += tails[gen() % (sizeof tails / sizeof *tails)];
        ASSERT_EQ(Bits(table_io::ToDouble(text.c_str())), Bits(std::strtod(text.c_str(), nullptr)))
            << text;
    }
}

}  // namespace
