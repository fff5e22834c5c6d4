#include "rinterface/cpd_text.h"

#include <climits>
#include <cstdint>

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

int ComposeCpdText(const Smoking_Simulator& sim, CpdFormat format, char* out) {
    const int initAge = sim.gwInitAge;
    // Quitters are listed to the cessation age; the others to the age reached in
    // the cutoff year, whatever the age at death.
    const int ages = sim.gwCessAge != kNotApplicable ? sim.gwCessAge - initAge + 1
                                                     : wSIM_CUTOFF_YEAR + 1 - initAge - sim.gwYOB;
    int length = 0;
    for (int j = 0; j < ages && j < kCPDByAgeEntries; ++j) {
        const int age = initAge + j;
        if (age > kLastListedAge) break;
        if (length > 0) {
            out[length++] = ',';
            out[length++] = ' ';
        }
        const std::int32_t value = TruncatedCpd(sim.gdCPDByAge[j]);
        if (format == CpdFormat::Legacy) {
            length += WriteDecimal(age, out + length);
            out[length++] = ' ';
            out[length++] = '(';
            length += WriteDecimal(value, out + length);
            out[length++] = ')';
        } else {
            length += WriteDecimal(value, out + length);
        }
    }
    return length;
}
