// Plain text helpers shared by the configuration-file driver, the console front end
// and the R interface: numeric-text checks, comma-separated values, path joining and
// ASCII case conversion. Stateless; "C" locale rules throughout.
#ifndef VELMORA_LEGACY_TEXT_UTILS_H
#define VELMORA_LEGACY_TEXT_UTILS_H

// Decimal digits only (the empty text counts), not above 2147483647. No sign.
bool IsPosLongInt(const char* s);
// Decimal digits only (the empty text counts), not above 32767. No sign.
bool IsPosShortInt(const char* s);
// IsPosLongInt and a value from 1 to 10000000.
bool IsValidNumReps(const char* s);
// "-1" exactly, or IsPosLongInt.
bool IsValidSeed(const char* s);
// IsPosShortInt and 0 (no immediate cessation) or a year from
// wMIN_IMMEDIATE_CESSATION_YEAR to wSIM_CUTOFF_YEAR.
bool IsValidImmCessYear(const char* s);

// The value of `s` by the atoi rule (leading white space, a sign, the decimal
// digits up to the first other character; 0 without digits), not narrowed to a
// smaller type, so that a check sees the number as written. Beyond the range of
// long, the nearest end of that range.
long LongOf(const char* s);

// Number of non-empty comma-separated fields (0 for a null text).
int CountVectorValues(const char* s);
// Copies non-empty field number `index` (from 0) of `list` into `dst`, which must
// hold it; an index past the last field gives the empty text.
void LoadValue(char* dst, const char* list, int index);

// New text (release with delete[]): `folder`, the platform separator unless the
// folder already ends in one, then `name`. An empty folder gives `name` alone.
char* AssignFilename(const char* folder, const char* name);

// In-place ASCII case conversion; returns `s`.
char* Str_toupper(char* s);
char* Str_tolower(char* s);

short min(short a, short b);

#endif
