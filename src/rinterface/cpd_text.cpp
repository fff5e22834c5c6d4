#include "rinterface/cpd_text.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kLastListedAge = 99;

// "00" to "99": the two digits of every value below 100, which holds every age
// and nearly every cigarette count, so those take no division.
struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text() {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr DigitPairs kDigitPairs;

// The pieces of a text that hold a number below 100, each in eight bytes so
// that one store writes it and its length says how much counts: ", dd" (a
// separator and the next value or age) and " (dd)" (a value after its age).
struct ShortPieces {
    char separated[100][8];
    int separatedLength[100];
    char bracketed[100][8];
    int bracketedLength[100];
    constexpr ShortPieces() : separated(), separatedLength(), bracketed(), bracketedLength() {
        for (int i = 0; i < 100; ++i) {
            int n = 0;
            separated[i][n++] = ',';
            separated[i][n++] = ' ';
            if (i >= 10) separated[i][n++] = static_cast<char>('0' + i / 10);
            separated[i][n++] = static_cast<char>('0' + i % 10);
            separatedLength[i] = n;
            n = 0;
            bracketed[i][n++] = ' ';
            bracketed[i][n++] = '(';
            if (i >= 10) bracketed[i][n++] = static_cast<char>('0' + i / 10);
            bracketed[i][n++] = static_cast<char>('0' + i % 10);
            bracketed[i][n++] = ')';
            bracketedLength[i] = n;
        }
    }
};
constexpr ShortPieces kShortPieces;

// Decimal digits of `value` at `out`; returns the number written.
int WriteDecimal(std::int32_t value, char* out) {
    if (value >= 0 && value < 100) {
        const char* pair = kDigitPairs.text + 2 * value;
        if (value < 10) {
            out[0] = pair[1];
            return 1;
        }
        out[0] = pair[0];
        out[1] = pair[1];
        return 2;
    }
    char digits[11];
    int count = 0;
    // Work on the magnitude as unsigned so that INT_MIN has one too.
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int written = 0;
    if (value < 0) out[written++] = '-';
    while (count > 0) out[written++] = digits[--count];
    return written;
}

// Truncated toward zero; values without a 32-bit integer (NaN included) give INT_MIN.
std::int32_t TruncatedCpd(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace

// Every list item has a budget of 22 characters (", " + a 16-bit age + " (" +
// a 32-bit value + ")"), and the eight-byte stores of the short pieces end at
// most 16 characters into their item (after an age of up to 8 with its
// separator): they stay inside the capacity.
int ComposeCpdText(const Smoking_Simulator& sim, CpdFormat format, char* out) {
    const int initAge = sim.gwInitAge;
    // Quitters are listed to the cessation age; the others to the age reached in
    // the cutoff year, whatever the age at death.
    const int ages = sim.gwCessAge != kNotApplicable ? sim.gwCessAge - initAge + 1
                                                     : wSIM_CUTOFF_YEAR + 1 - initAge - sim.gwYOB;
    int listed = ages < kCPDByAgeEntries ? ages : kCPDByAgeEntries;
    if (listed > kLastListedAge + 1 - initAge) listed = kLastListedAge + 1 - initAge;
    const double* cpd = sim.gdCPDByAge;
    int length = 0;
    if (format != CpdFormat::Legacy) {
        for (int j = 0; j < listed; ++j) {
            // Values from 0 to 99.99... truncate to two digits at most.
            const double value = cpd[j];
            if (j > 0 && value >= 0.0 && value < 100.0) {
                const int digits = static_cast<int>(value);
                std::memcpy(out + length, kShortPieces.separated[digits], 8);
                length += kShortPieces.separatedLength[digits];
                continue;
            }
            if (j > 0) {
                out[length++] = ',';
                out[length++] = ' ';
            }
            length += WriteDecimal(TruncatedCpd(value), out + length);
        }
        return length;
    }
    for (int j = 0; j < listed; ++j) {
        const int age = initAge + j;
        if (j > 0 && age >= 0 && age < 100) {
            std::memcpy(out + length, kShortPieces.separated[age], 8);
            length += kShortPieces.separatedLength[age];
        } else {
            if (j > 0) {
                out[length++] = ',';
                out[length++] = ' ';
            }
            length += WriteDecimal(age, out + length);
        }
        const double value = cpd[j];
        if (value >= 0.0 && value < 100.0) {
            const int digits = static_cast<int>(value);
            std::memcpy(out + length, kShortPieces.bracketed[digits], 8);
            length += kShortPieces.bracketedLength[digits];
        } else {
            out[length++] = ' ';
            out[length++] = '(';
            length += WriteDecimal(TruncatedCpd(value), out + length);
            out[length++] = ')';
        }
    }
    return length;
}
