/*
 * Manages one generator per named stream together with the seed it started from, which
 * resetStrategy uses to replay the sequences. One of the initialize overloads must run first;
 * drawing, resetting or fingerprinting before that throws.
 */
#include "rng/mersenne_twister_rng.h"

#include <stdexcept>
#include <utility>

const std::uint32_t kDefaultMersenneTwisterSeeds[4] = {1898587603u, 1468371936u, 1551308340u,
                                                       1590227640u};

void MersenneTwisterRNG::initialize(std::uint32_t s0, std::uint32_t s1, std::uint32_t s2,
                                    std::uint32_t s3) {
    const std::uint32_t seeds[kNamedStreamCount] = {s0, s1, s2, s3};
    // All generators are allocated before any is replaced, so a failed allocation leaves the
    // previous generators and seeds intact and matching.
    std::unique_ptr<MersenneTwister> fresh[kNamedStreamCount];
    for (int k = 0; k < kNamedStreamCount; ++k)
        fresh[k] = std::make_unique<MersenneTwister>(seeds[k]);
    for (int k = 0; k < kNamedStreamCount; ++k) {
        generators_[k] = std::move(fresh[k]);
        seeds_[k] = seeds[k];
    }
}

void MersenneTwisterRNG::initialize() {
    initialize(kDefaultMersenneTwisterSeeds[0], kDefaultMersenneTwisterSeeds[1],
               kDefaultMersenneTwisterSeeds[2], kDefaultMersenneTwisterSeeds[3]);
}

void MersenneTwisterRNG::resetStrategy() {
    // Re-seeds the existing objects, so nothing is allocated.
    for (int k = 0; k < kNamedStreamCount; ++k) generator(NamedStream(k)).init_genrand(seeds_[k]);
}

std::vector<double> MersenneTwisterRNG::getRNGStateFingerprint() {
    std::vector<double> fingerprint;
    fingerprint.reserve(3 * kNamedStreamCount);
    for (int k = 0; k < kNamedStreamCount; ++k) {
        MersenneTwister& twister = generator(NamedStream(k));
        // These are real draws: each stream moves on by three values, which later simulation draws
        // will not see.
        for (int i = 0; i < 3; ++i) fingerprint.push_back(twister.genrand_real1());
    }
    return fingerprint;
}

void MersenneTwisterRNG::ThrowNotInitialized() {
    throw std::logic_error(
        "MersenneTwisterRNG: initialize() must be called before any other operation");
}
