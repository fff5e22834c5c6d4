// The cigarettes-per-day text of one simulated person, as the in-memory runs
// report it: "10, 10, 15" (sparse) or "17 (10), 18 (10), 19 (15)" (legacy).
//
// A text is made in two steps: first the person's key, a few words holding all
// the text is made of (the format, in the legacy format the first listed age,
// and the listed values as runs of equal values), then the text from the key.
// Equal keys give equal texts, so a text column can find a text it has made
// before by its key, without writing the text again.
#ifndef VELMORA_RINTERFACE_CPD_TEXT_H
#define VELMORA_RINTERFACE_CPD_TEXT_H

#include <cstdint>

#include "engine/smoking_simulator.h"
#include "rinterface/cpd_format.h"

// Room for the longest text: 100 ages, each ", " + age + " (" + value + ")" with
// a 16-bit age and a 32-bit value.
constexpr int kCpdTextCapacity = 100 * 22;
// Room for the longest key, in words: a header and a run for every listed age.
constexpr int kCpdTextKeyCapacity = 1 + 2 * kCPDByAgeEntries;

// Writes the key of the person the simulator holds (an initiated one) into
// `key`, which has room for kCpdTextKeyCapacity words; returns its length in
// words, 0 when the person's text is empty.
int MakeCpdTextKey(const Smoking_Simulator& sim, CpdFormat format, std::uint64_t* key);

// Writes the text of a key of `words` words (more than 0) into `out`, which has
// room for kCpdTextCapacity characters; returns its length. Not NUL-terminated.
int ComposeCpdText(const std::uint64_t* key, int words, char* out);

#endif
