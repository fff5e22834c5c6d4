// The names of the two random-number strategies, as settings, configuration
// files and run information spell them, and the text form of their default seeds.
#ifndef VELMORA_ENGINE_RNG_STRATEGY_NAMES_H
#define VELMORA_ENGINE_RNG_STRATEGY_NAMES_H

#include <string>

#include "rng/named_stream.h"

inline constexpr char kRngStreamStrategy[] = "RngStream";
inline constexpr char kMersenneTwisterStrategy[] = "MersenneTwister";

// The default MRG32k3a seed as a configuration file writes it:
// "12345,12345,12345,12345,12345,12345".
std::string DefaultRngStreamSeedText();

// The default Mersenne Twister seed of one named stream in decimal
// ("1898587603" for the initiation stream).
std::string DefaultMersenneTwisterSeedText(NamedStream stream);

#endif
