/*
 * Turns the seeds of a run into one segment's random number strategy, after raising any refusal
 * the host left in them.
 */
#include "run/run_seeds.h"

#include <stdexcept>

#include "engine/segment_strategy.h"
#include "rng/mersenne_twister_rng.h"
#include "rng/rng_stream_rng.h"

void RequireUsableSeeds(const RunSeeds& seeds) {
    if (!seeds.refusal.empty()) throw std::runtime_error(seeds.refusal);
}

std::unique_ptr<RNG_Strategy> SegmentStrategyFor(const RunSeeds& seeds, std::uint64_t steps) {
    RequireUsableSeeds(seeds);
    // This branch does not use `steps`, so every segment given these seeds would start from the
    // same four states.
    if (seeds.mersenneTwister) {
        auto strategy = std::make_unique<MersenneTwisterRNG>();
        strategy->initialize(seeds.mersenne[0], seeds.mersenne[1], seeds.mersenne[2],
                             seeds.mersenne[3]);
        return strategy;
    }
    auto rng = std::make_unique<RngStreamRNG>();
    rng->initialize(seeds.rngStream);
    return SegmentStrategy(std::move(rng), steps);
}
