// The seeds of a run and the strategy each segment draws from: an RngStream
// strategy on the run's seed, moved on to the segment's substreams by one jump
// and served from blocks; or, for the one segment such a run may have, four
// seeded Mersenne Twisters.
#ifndef VELMORA_RUN_RUN_SEEDS_H
#define VELMORA_RUN_RUN_SEEDS_H

#include <cstdint>
#include <memory>
#include <string>

#include "rng/rng_strategy.h"

struct RunSeeds {
    bool mersenneTwister = false;
    std::uint32_t rngStream[6] = {12345, 12345, 12345, 12345, 12345, 12345};
    std::uint32_t mersenne[4] = {0, 0, 0, 0};
    // When not empty, the host refused its seeds: every segment that runs
    // stops with this text (std::runtime_error) before it draws anything, as
    // the segment that would build the strategy did.
    std::string refusal;
};

// The strategy of a segment whose streams start `steps` calls of
// incrementSubstreams() on (which change nothing for Mersenne Twisters).
std::unique_ptr<RNG_Strategy> SegmentStrategyFor(const RunSeeds& seeds, std::uint64_t steps);

// Throws the refusal of `seeds`, if they carry one.
void RequireUsableSeeds(const RunSeeds& seeds);

#endif
