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

// ", " and the digits of every value below 100, in eight bytes each, so that
// one store writes a list item after the first.
struct SeparatedPairs {
    char text[100][8];
    int length[100];
    constexpr SeparatedPairs() : text(), length() {
        for (int i = 0; i < 100; ++i) {
            int n = 0;
            text[i][n++] = ',';
            text[i][n++] = ' ';
            if (i >= 10) text[i][n++] = static_cast<char>('0' + i / 10);
            text[i][n++] = static_cast<char>('0' + i % 10);
            length[i] = n;
        }
    }
};
constexpr SeparatedPairs kSeparatedPairs;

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
    int listed = ages < kCPDByAgeEntries ? ages : kCPDByAgeEntries;
    if (listed > kLastListedAge + 1 - initAge) listed = kLastListedAge + 1 - initAge;
    int length = 0;
    for (int j = 0; j < listed; ++j) {
        const int age = initAge + j;
        const std::int32_t value = TruncatedCpd(sim.gdCPDByAge[j]);
        // The list item: the age in the legacy format, the value in the sparse one.
        const std::int32_t lead = format == CpdFormat::Legacy ? age : value;
        if (j > 0 && lead >= 0 && lead < 100) {
            // Eight bytes stored, three or four kept: an entry has a budget of
            // 22 characters, so the store stays inside the capacity.
            std::memcpy(out + length, kSeparatedPairs.text[lead], 8);
            length += kSeparatedPairs.length[lead];
        } else {
            if (j > 0) {
                out[length++] = ',';
                out[length++] = ' ';
            }
            length += WriteDecimal(lead, out + length);
        }
        if (format == CpdFormat::Legacy) {
            out[length++] = ' ';
            out[length++] = '(';
            length += WriteDecimal(value, out + length);
            out[length++] = ')';
        }
    }
    return length;
}
