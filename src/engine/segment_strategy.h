// The random-number strategy of one segment: an RngStream strategy on the run's
// seed, moved on to substreams of the segment's own and served from blocks of
// pre-drawn uniforms.
#ifndef VELMORA_ENGINE_SEGMENT_STRATEGY_H
#define VELMORA_ENGINE_SEGMENT_STRATEGY_H

#include <cstdint>
#include <memory>

#include "engine/segment_split.h"
#include "rng/rng_strategy.h"
#include "rng/rng_stream_rng.h"

// Uniforms drawn per refill of a stream's block.
constexpr std::uint64_t kBufferedBlockSize = 10000;

// Which substreams segment k draws from: s steps of incrementSubstreams(), so
// that its four streams start at substreams 4s to 4s + 3 of the seed.
enum class SubstreamRule {
    // s = k: the configuration-file run and the R file runner.
    SegmentNumber,
    // s = offset / count: the R in-memory runner. It equals k while the segments
    // are of equal size but not otherwise (10 persons in 4 segments give
    // s = 0, 1, 3, 4), so an in-memory result and a file of the same settings
    // differ then. Both rules are kept because results stored from either kind
    // of run must stay reproducible.
    OffsetOverCount,
};

// s of segment k; a segment without persons draws nothing and takes 0.
std::uint64_t SegmentSubstreamSteps(SubstreamRule rule, std::int64_t k, SegmentSpan span);

// `seeded` (initialised; owned from here on) moved s steps on by one jump, the
// state s calls of incrementSubstreams() reach, and wrapped in buffered blocks
// of kBufferedBlockSize uniforms.
std::unique_ptr<RNG_Strategy> SegmentStrategy(std::unique_ptr<RngStreamRNG> seeded,
                                              std::uint64_t steps);

#endif
