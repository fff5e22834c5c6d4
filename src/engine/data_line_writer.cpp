// The semicolon-separated data line of one person, assembled in a fixed buffer
// and written with one fputs (the format of bulk result files).
#include <cmath>
#include <cstdio>

#include "engine/person_record.h"

namespace {

// Worst cases: a 16-bit field "-32768;" and a value of at most 16 integer digits
// with sign, point, two decimals and ";".
constexpr int kMaxShortField = 7;
constexpr int kMaxValueField = 22;
constexpr int kMaxLine =
    6 * kMaxShortField + kCPDByAgeEntries * (kMaxShortField + kMaxValueField) + 2;
// |c| below this keeps the integer part within 16 digits.
constexpr double kMaxWritableCPD = 1.0e15;

char* AppendUnsigned(char* p, unsigned long long v) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) *p++ = digits[--n];
    return p;
}

char* AppendField(char* p, int v) {
    if (v < 0) {
        *p++ = '-';
        p = AppendUnsigned(p, static_cast<unsigned long long>(-static_cast<long long>(v)));
    } else {
        p = AppendUnsigned(p, static_cast<unsigned long long>(v));
    }
    *p++ = ';';
    return p;
}

// Two decimals by V = trunc(c * 100 + 0.5): integer part V / 100, decimals V mod 100.
char* AppendTwoDecimals(char* p, double c) {
    const long long v = static_cast<long long>(c * 100.0 + 0.5);
    unsigned long long magnitude;
    if (v < 0) {
        *p++ = '-';
        magnitude = static_cast<unsigned long long>(-v);
    } else {
        magnitude = static_cast<unsigned long long>(v);
    }
    p = AppendUnsigned(p, magnitude / 100);
    const unsigned cents = static_cast<unsigned>(magnitude % 100);
    *p++ = '.';
    *p++ = static_cast<char>('0' + cents / 10);
    *p++ = static_cast<char>('0' + cents % 10);
    *p++ = ';';
    return p;
}

}  // namespace

void WriteDataLine(FILE* stream, const PersonHistory& h) {
    if (stream == nullptr) {
        throw SimException("WriteAsData(FILE *)", "Supplied output File is not open for writing.",
                           GENERAL_ERROR);
    }
    char line[kMaxLine];
    char* p = line;
    p = AppendField(p, h.person.race);
    p = AppendField(p, h.person.sex);
    p = AppendField(p, h.person.yearOfBirth);
    p = AppendField(p, h.initiationAge);
    p = AppendField(p, h.cessationAge);
    p = AppendField(p, h.deathAge);
    if (h.initiationAge != kNotApplicable) {
        const int listed = ListedSmokingYears(h);
        for (int i = 0; i < listed; ++i) {
            const double c = h.cpdByAge[i];
            if (!(std::fabs(c) < kMaxWritableCPD)) {
                throw SimException::Formatted("WriteAsData(FILE *)", GENERAL_ERROR, 500,
                                              "Cigarettes per day value %g at age %d cannot be "
                                              "written.",
                                              c, h.initiationAge + i);
            }
            p = AppendField(p, h.initiationAge + i);
            p = AppendTwoDecimals(p, c);
        }
    }
    *p++ = '\n';
    *p = '\0';
    std::fputs(line, stream);
}

void Smoking_Simulator::WriteAsData(FILE* stream) {
    // A person written to a stream always has its cigarettes per day worked out.
    PersonHistory h = History();
    h.cpdByAge = gdCPDByAge;
    WriteDataLine(stream, h);
}
