/*
 * Renders the default seeds from the generators' own constants, so the text follows any change to
 * them.
 */
#include "engine/rng_strategy_names.h"

#include "rng/mersenne_twister_rng.h"
#include "rng/rng_stream_rng.h"

std::string DefaultRngStreamSeedText() { return RngStreamToString(kDefaultRngStreamSeed, 6); }

std::string DefaultMersenneTwisterSeedText(NamedStream stream) {
    return std::to_string(kDefaultMersenneTwisterSeeds[stream]);
}
