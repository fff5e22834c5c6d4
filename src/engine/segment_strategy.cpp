#include "engine/segment_strategy.h"

#include "rng/buffered_rng_stream_rng.h"

std::uint64_t SegmentSubstreamSteps(SubstreamRule rule, std::int64_t k, SegmentSpan span) {
    if (rule == SubstreamRule::SegmentNumber) return static_cast<std::uint64_t>(k);
    return span.count > 0 ? static_cast<std::uint64_t>(span.offset / span.count) : 0;
}

std::unique_ptr<RNG_Strategy> SegmentStrategy(std::unique_ptr<RngStreamRNG> seeded,
                                              std::uint64_t steps) {
    seeded->advanceSubstreams(steps);
    // The buffered strategy owns the stream from here, also if its construction fails.
    return std::make_unique<BufferedRngStreamRNG>(seeded.release(), kBufferedBlockSize, true);
}
