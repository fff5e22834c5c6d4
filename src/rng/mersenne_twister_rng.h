// The single-segment strategy: four separately seeded Mersenne Twisters, one per
// named stream. It has no substreams, so a run using it cannot be split.
#ifndef VELMORA_RNG_MERSENNE_TWISTER_RNG_H
#define VELMORA_RNG_MERSENNE_TWISTER_RNG_H

#include <cstdint>
#include <memory>
#include <vector>

#include "rng/mersenne_twister.h"
#include "rng/named_stream.h"
#include "rng/rng_strategy.h"

// Initiation, cessation, mortality, individual.
extern const std::uint32_t kDefaultMersenneTwisterSeeds[4];

class MersenneTwisterRNG final : public RNG_Strategy {
  public:
    MersenneTwisterRNG() = default;

    void initialize(std::uint32_t s0, std::uint32_t s1, std::uint32_t s2, std::uint32_t s3);
    void initialize() override;

    double getInitiationRand() override { return generator(kInitiationStream).genrand_real1(); }
    double getCessationRand() override { return generator(kCessationStream).genrand_real1(); }
    double getMortalityRand() override { return generator(kMortalityStream).genrand_real1(); }
    double getIndividualRand() override { return generator(kIndividualStream).genrand_real1(); }
    // Re-seeds every generator from its kept seed.
    void resetStrategy() override;
    void writeRNGState() override {}
    void incrementSubstreams() override {}
    // Three draws of each generator in stream order (12 values); the draws are
    // consumed, so successive calls differ.
    std::vector<double> getRNGStateFingerprint() override;

  private:
    MersenneTwister& generator(NamedStream which) {
        if (!generators_[which]) ThrowNotInitialized();
        return *generators_[which];
    }
    [[noreturn]] static void ThrowNotInitialized();

    std::unique_ptr<MersenneTwister> generators_[kNamedStreamCount];
    std::uint32_t seeds_[kNamedStreamCount] = {0, 0, 0, 0};
};

#endif
