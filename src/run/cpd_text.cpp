#include "run/cpd_text.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Bits of a listed value: runs are of equal bits, so values that compare equal
// but differ in bits (0 and -0) make different keys, never a wrong text.
std::uint64_t BitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double ValueOf(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

constexpr std::uint64_t kMultiplier1 = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t kMultiplier2 = 0xbf58476d1ce4e5b9ULL;

std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// The header word of a key: the format, and in the legacy format the first
// listed age (16 bits).
constexpr std::uint64_t kLegacyFlag = 1;
constexpr int kFirstAgeShift = 16;

// The part of a list item that shows its value, written once for a run and
// stored for every age of it: ", v" (sparse) or " (v)" (legacy).
struct ValuePiece {
    char text[16];
    int length;  // at most 14
};

ValuePiece PieceOf(double value, bool legacy) {
    ValuePiece piece;
    if (value >= 0.0 && value < 100.0) {
        const int digits = static_cast<int>(value);
        std::memcpy(piece.text,
                    legacy ? kShortPieces.bracketed[digits] : kShortPieces.separated[digits], 8);
        piece.length =
            legacy ? kShortPieces.bracketedLength[digits] : kShortPieces.separatedLength[digits];
        return piece;
    }
    piece.text[0] = legacy ? ' ' : ',';
    piece.text[1] = legacy ? '(' : ' ';
    piece.length = 2 + WriteDecimal(TruncatedCpdValue(value), piece.text + 2);
    if (legacy) piece.text[piece.length++] = ')';
    return piece;
}

// A piece of eight characters or fewer is written with one eight-byte store.
int WritePiece(const ValuePiece& piece, char* out) {
    if (piece.length <= 8) {
        std::memcpy(out, piece.text, 8);
    } else {
        std::memcpy(out, piece.text, static_cast<std::size_t>(piece.length));
    }
    return piece.length;
}

}  // namespace

std::int32_t TruncatedCpdValue(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT_MIN;
    return static_cast<std::int32_t>(value);
}

int EqualValuesEnd(const double* values, int j, int end) {
    const std::uint64_t run = BitsOf(values[j - 1]);
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi64x(static_cast<long long>(run));
    for (; j + 4 <= end; j += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + j));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + j + 2));
        const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(a, wanted), _mm_cmpeq_epi32(b, wanted));
        if (_mm_movemask_epi8(same) != 0xffff) break;
    }
#endif
    while (j < end && BitsOf(values[j]) == run) ++j;
    return j;
}

int ListedCpdAges(const PersonHistory& h) {
    const int initAge = h.initiationAge;
    // Quitters are listed to the cessation age; the others to the age reached in
    // the cutoff year, whatever the age at death.
    const int ages = h.cessationAge != kNotApplicable
                         ? h.cessationAge - initAge + 1
                         : wSIM_CUTOFF_YEAR + 1 - initAge - h.person.yearOfBirth;
    int listed = ages < kCPDByAgeEntries ? ages : kCPDByAgeEntries;
    if (listed > kLastListedAge + 1 - initAge) listed = kLastListedAge + 1 - initAge;
    return listed > 0 ? listed : 0;
}

int MakeCpdTextKey(const PersonHistory& h, CpdFormat format, std::uint64_t* key) {
    const int listed = ListedCpdAges(h);
    if (listed == 0) return 0;
    // Sparse texts show no age: persons of any initiation age share a key.
    key[0] = format == CpdFormat::Legacy
                 ? kLegacyFlag | std::uint64_t{static_cast<std::uint16_t>(h.initiationAge)}
                                     << kFirstAgeShift
                 : 0;
    int words = 1;
    const double* cpd = h.cpdByAge;
    for (int j = 0; j < listed;) {
        const std::uint64_t run = BitsOf(cpd[j]);
        const int end = EqualValuesEnd(cpd, j + 1, listed);
        key[words++] = run;
        key[words++] = static_cast<std::uint64_t>(end - j);
        j = end;
    }
    return words;
}

int CpdTextKeyOfRuns(const std::int32_t* fromAge, const std::int32_t* toAge,
                     const std::int32_t* cpd, std::size_t count, CpdFormat format,
                     std::uint64_t* key) {
    if (count == 0) return 0;
    // Contiguous runs within ages 0 to 99 hold at most 100 ages, so at most 100
    // runs: the key fits its capacity.
    for (std::size_t i = 0; i < count; ++i) {
        const bool follows = i == 0 || fromAge[i] == toAge[i - 1] + 1;
        if (!follows || fromAge[i] < 0 || fromAge[i] > toAge[i] || toAge[i] > kLastListedAge) {
            throw std::invalid_argument(
                "cigarettes-per-day runs must follow each other, age after age, within ages 0 "
                "to 99");
        }
    }
    key[0] = format == CpdFormat::Legacy
                 ? kLegacyFlag | std::uint64_t{static_cast<std::uint16_t>(fromAge[0])}
                                     << kFirstAgeShift
                 : 0;
    int words = 1;
    for (std::size_t i = 0; i < count; ++i) {
        // A run's value is a text's value already: written from a double it
        // reads back as itself.
        key[words++] = BitsOf(static_cast<double>(cpd[i]));
        key[words++] = static_cast<std::uint64_t>(toAge[i] - fromAge[i] + 1);
    }
    return words;
}

std::uint64_t CpdTextKeyHash(const std::uint64_t* key, int words) {
    // Two independent chains over alternate words, so the multiplications overlap.
    std::uint64_t a = kMultiplier1 ^ static_cast<std::uint64_t>(words);
    std::uint64_t b = kMultiplier2;
    int i = 0;
    for (; i + 2 <= words; i += 2) {
        a = (a ^ key[i]) * kMultiplier1;
        b = (b ^ key[i + 1]) * kMultiplier2;
    }
    if (i < words) a = (a ^ key[i]) * kMultiplier1;
    return Mix(a ^ ((b << 29) | (b >> 35)));
}

// Every list item has a budget of 22 characters (", " + a 16-bit age + " (" +
// a 32-bit value + ")"), and the eight-byte stores of the short pieces end at
// most 16 characters into their item (after an age of up to 8 with its
// separator): they stay inside the capacity.
int ComposeCpdText(const std::uint64_t* key, int words, char* out) {
    const bool legacy = (key[0] & kLegacyFlag) != 0;
    int age = static_cast<std::int16_t>(static_cast<std::uint16_t>(key[0] >> kFirstAgeShift));
    int length = 0;
    bool first = true;
    for (int w = 1; w + 1 < words; w += 2) {
        const double value = ValueOf(key[w]);
        int count = static_cast<int>(key[w + 1]);
        if (!legacy) {
            if (first) {
                length += WriteDecimal(TruncatedCpdValue(value), out);
                first = false;
                --count;
            }
            const ValuePiece piece = PieceOf(value, false);
            for (; count > 0; --count) length += WritePiece(piece, out + length);
            continue;
        }
        const ValuePiece piece = PieceOf(value, true);
        for (; count > 0; --count, ++age) {
            if (!first && age >= 0 && age < 100) {
                std::memcpy(out + length, kShortPieces.separated[age], 8);
                length += kShortPieces.separatedLength[age];
            } else {
                if (!first) {
                    out[length++] = ',';
                    out[length++] = ' ';
                }
                length += WriteDecimal(age, out + length);
            }
            first = false;
            length += WritePiece(piece, out + length);
        }
    }
    return length;
}
