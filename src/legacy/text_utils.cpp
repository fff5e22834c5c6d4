/*
 * Checks numbers held as text and does small string jobs; the only memory it allocates is the
 * joined path handed to the caller. The numeric checks share one digit scan that compares with the
 * limit as text, so a number too long for the integer type is refused before it is converted.
 * Counting fields and loading a field both treat a run of commas as one break, so indices from 0
 * to the count minus one all find a field.
 */
#include "legacy/text_utils.h"

#include <cstdlib>
#include <cstring>

#include "engine/smoking_simulator.h"

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Digits only, and not above `limit` (a decimal text without leading zeros):
// shorter texts pass, texts of the limit's length compare character by character.
bool IsDigitsNotAbove(const char* s, const char* limit) {
    if (s == nullptr) return false;
    std::size_t length = 0;
    for (const char* p = s; *p != '\0'; ++p, ++length) {
        if (!IsAsciiDigit(*p)) return false;
    }
    const std::size_t limitLength = std::strlen(limit);
    // With the limit 32767, "9999" passes and "100000" fails on length alone, while "32768" is as
    // long as the limit and fails at its last digit. Leading zeros count towards the length, so
    // "000001" is refused. The empty text passes here.
    if (length < limitLength) return true;
    if (length > limitLength) return false;
    return std::strcmp(s, limit) <= 0;
}

// Start and length of non-empty field `index`, splitting at runs of commas.
bool FindField(const char* list, int index, const char** start, std::size_t* length) {
    if (list == nullptr || index < 0) return false;
    int field = 0;
    const char* p = list;
    while (*p != '\0') {
        while (*p == ',') ++p;
        // Commas at the end start no further field: ",a,,b," has field 0 "a" and field 1 "b".
        if (*p == '\0') break;
        const char* begin = p;
        while (*p != '\0' && *p != ',') ++p;
        if (field == index) {
            *start = begin;
            *length = static_cast<std::size_t>(p - begin);
            return true;
        }
        ++field;
    }
    return false;
}

bool IsSeparator(char c) {
#if defined(_WIN32)
    return c == '\\';
#else
    return c == '/' || c == '\\';
#endif
}

}  // namespace

bool IsPosLongInt(const char* s) { return IsDigitsNotAbove(s, "2147483647"); }

bool IsPosShortInt(const char* s) { return IsDigitsNotAbove(s, "32767"); }

bool IsValidNumReps(const char* s) {
    if (!IsPosLongInt(s)) return false;
    const long value = std::atol(s);
    // The empty text gets past the digit check but converts to 0, so the lower bound refuses it.
    return value >= 1 && value <= 10000000L;
}

bool IsValidSeed(const char* s) {
    if (s != nullptr && std::strcmp(s, "-1") == 0) return true;
    return IsPosLongInt(s);
}

bool IsValidImmCessYear(const char* s) {
    if (!IsPosShortInt(s)) return false;
    const int year = std::atoi(s);
    // The empty text converts to 0 and is therefore accepted as no immediate cessation.
    return year == 0 || (year >= wMIN_IMMEDIATE_CESSATION_YEAR && year <= wSIM_CUTOFF_YEAR);
}

long LongOf(const char* s) { return std::strtol(s, nullptr, 10); }

int CountVectorValues(const char* s) {
    if (s == nullptr) return 0;
    int count = 0;
    bool inField = false;
    for (const char* p = s; *p != '\0'; ++p) {
        if (*p == ',') {
            inField = false;
        } else if (!inField) {
            inField = true;
            ++count;
        }
    }
    return count;
}

void LoadValue(char* dst, const char* list, int index) {
    if (dst == nullptr) return;
    const char* start = nullptr;
    std::size_t length = 0;
    // A missing field counts as length 0, so the terminator is still written and old text in dst
    // does not survive.
    if (!FindField(list, index, &start, &length)) length = 0;
    if (length > 0) std::memcpy(dst, start, length);
    dst[length] = '\0';
}

char* AssignFilename(const char* folder, const char* name) {
    if (folder == nullptr) folder = "";
    if (name == nullptr) name = "";
    const std::size_t folderLength = std::strlen(folder);
    const std::size_t nameLength = std::strlen(name);
    // The length is tested first because an empty folder has no last character to look at.
    const bool addSeparator = folderLength > 0 && !IsSeparator(folder[folderLength - 1]);
#if defined(_WIN32)
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    char* path = new char[folderLength + (addSeparator ? 1 : 0) + nameLength + 1];
    char* p = path;
    std::memcpy(p, folder, folderLength);
    p += folderLength;
    if (addSeparator) *p++ = separator;
    std::memcpy(p, name, nameLength);
    p[nameLength] = '\0';
    return path;
}

char* Str_toupper(char* s) {
    if (s == nullptr) return s;
    for (char* p = s; *p != '\0'; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    }
    return s;
}

char* Str_tolower(char* s) {
    if (s == nullptr) return s;
    for (char* p = s; *p != '\0'; ++p) {
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    }
    return s;
}

short min(short a, short b) { return b < a ? b : a; }
