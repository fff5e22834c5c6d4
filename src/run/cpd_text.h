// The cigarettes-per-day text of one simulated person, as the in-memory runs
// report it: "10, 10, 15" (sparse) or "17 (10), 18 (10), 19 (15)" (legacy).
//
// A text is made in two steps: first the person's key, a few words holding all
// the text is made of (the format, in the legacy format the first listed age,
// and the listed values as runs of equal values), then the text from the key.
// Equal keys give equal texts, so a text column can find a text it has made
// before by its key, without writing the text again.
#ifndef VELMORA_RUN_CPD_TEXT_H
#define VELMORA_RUN_CPD_TEXT_H

#include <cstddef>
#include <cstdint>

#include "engine/person_history.h"
#include "engine/smoking_simulator.h"
#include "run/cpd_format.h"

// Room for the longest text: 100 ages, each ", " + age + " (" + value + ")" with
// a 16-bit age and a 32-bit value.
constexpr int kCpdTextCapacity = 100 * 22;
// Room for the longest key, in words: a header and a run for every listed age.
constexpr int kCpdTextKeyCapacity = 1 + 2 * kCPDByAgeEntries;

// Writes the key of the history of an initiated person, with its cigarettes per
// day, into `key`, which has room for kCpdTextKeyCapacity words; returns its
// length in words, 0 when the person's text is empty. The format is sparse or
// legacy.
int MakeCpdTextKey(const PersonHistory& history, CpdFormat format, std::uint64_t* key);

// A value as the texts show it: truncated toward zero; INT_MIN for a value
// without a 32-bit integer (NaN included).
std::int32_t TruncatedCpdValue(double value);

// The first index from `j` (at least 1) on, below `end`, whose value's bits
// differ from those of values[j - 1] (`end` when there is none): the end of a
// run of equal values, four values at a time where the processor has vector
// comparisons. Runs are of equal bits, so values that compare equal but differ
// in bits (0 and -0) end a run: never a wrong text.
int EqualValuesEnd(const double* values, int j, int end);

// The key of the text of a person whose runs of the listed ages
// (run/cpd_runs.h: CpdRunAges::Listed) are the `count` runs given as columns,
// in age order: a key of the same text as the key of the person's history, in
// `format` (sparse or legacy), written into `key` (room for
// kCpdTextKeyCapacity words). Returns its length in words, 0 for no runs (the
// empty text). Runs that cannot be one person's listed ages (a gap or an
// overlap, an age outside 0 to 99) throw std::invalid_argument.
int CpdTextKeyOfRuns(const std::int32_t* fromAge, const std::int32_t* toAge,
                     const std::int32_t* cpd, std::size_t count, CpdFormat format,
                     std::uint64_t* key);

// The hash a text column finds a key by; a function of the key's words alone.
std::uint64_t CpdTextKeyHash(const std::uint64_t* key, int words);

// The ages a text lists: from the initiation age, `listed` of them (0 or
// more): to the cessation age, or for a never-quitter to the age reached in the
// cutoff year, and none past age 99.
int ListedCpdAges(const PersonHistory& history);

// Writes the text of a key of `words` words (more than 0) into `out`, which has
// room for kCpdTextCapacity characters; returns its length. Not NUL-terminated.
int ComposeCpdText(const std::uint64_t* key, int words, char* out);

#endif
