// The default strategy: the four named streams are consecutive substreams of one
// MRG32k3a seed, so segments of a run can be given disjoint numbers.
#ifndef VELMORA_RNG_RNG_STREAM_RNG_H
#define VELMORA_RNG_RNG_STREAM_RNG_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rng/named_stream.h"
#include "rng/rng_stream.h"
#include "rng/rng_strategy.h"

// 12345 six times, the same as the initial package seed.
extern const std::uint32_t kDefaultRngStreamSeed[6];

class RngStreamRNG final : public RNG_Strategy {
  public:
    RngStreamRNG() = default;

    // Initiation starts at `seed`; cessation, mortality and individual at the
    // next three substreams.
    void initialize(const std::uint32_t seed[6]);
    void initialize() override;

    double getInitiationRand() override { return stream(kInitiationStream).RandU01(); }
    double getCessationRand() override { return stream(kCessationStream).RandU01(); }
    double getMortalityRand() override { return stream(kMortalityStream).RandU01(); }
    double getIndividualRand() override { return stream(kIndividualStream).RandU01(); }
    void resetStrategy() override;
    void writeRNGState() override;
    void incrementSubstreams() override;
    // The same as `calls` calls of incrementSubstreams(): every stream jumps
    // 4 * calls substreams on, in O(log calls) matrix products.
    void advanceSubstreams(std::uint64_t calls);
    // The current state of the four streams: 24 values.
    std::vector<double> getRNGStateFingerprint() override;

    // The named stream; the strategy keeps ownership. Throws std::logic_error
    // before initialize().
    RngStream& stream(NamedStream which) {
        if (!streams_[which]) ThrowNotInitialized();
        return *streams_[which];
    }

  private:
    [[noreturn]] static void ThrowNotInitialized();

    std::unique_ptr<RngStream> streams_[kNamedStreamCount];
};

// The first `count` seed values as decimal integers joined by "," (empty for
// count <= 0): the text form of a seed in configuration files.
std::string RngStreamToString(const std::uint32_t* values, int count);

// The seed whose strategy starts where a strategy from `seed` stands after
// `calls` calls of incrementSubstreams(): `seed` moved 4 * calls substreams on.
// A fresh strategy from `out` draws exactly what the advanced one draws.
void AdvanceRngStreamSeed(const std::uint32_t seed[6], std::uint64_t calls, std::uint32_t out[6]);

#endif
