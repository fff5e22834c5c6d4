// The cigarettes-per-day text of one simulated person, as the in-memory runs
// report it: "10, 10, 15" (sparse) or "17 (10), 18 (10), 19 (15)" (legacy).
#ifndef VELMORA_RINTERFACE_CPD_TEXT_H
#define VELMORA_RINTERFACE_CPD_TEXT_H

#include "engine/smoking_simulator.h"
#include "rinterface/cpd_format.h"

// Room for the longest text: 100 ages, each ", " + age + " (" + value + ")" with
// a 16-bit age and a 32-bit value.
constexpr int kCpdTextCapacity = 100 * 22;

// Writes the text of the person the simulator holds (an initiated one) into
// `out`, which has room for kCpdTextCapacity characters; returns its length.
// Not NUL-terminated.
int ComposeCpdText(const Smoking_Simulator& sim, CpdFormat format, char* out);

#endif
