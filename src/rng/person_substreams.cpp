/*
 * Hands out per-person draws for four streams from a batch of kLanes consecutive persons computed
 * together. The constructor checks the lengths and carves one allocation into a block per stream.
 * Serve then decides whether the current batch holds the person, can be moved on by one jump, or
 * must be rebuilt from the seed, and passes the strategy pointers into the batch's buffers, which
 * the next fill overwrites.
 */
#include "rng/person_substreams.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

#include "rng/mrg32k3a_arithmetic.h"
#include "rng/mrg32k3a_scalar_lane.h"

using namespace mrg32k3a;

PersonSubstreams::PersonSubstreams(const std::uint32_t seed[6], const Lengths& lengths,
                                   LaneKernel kernel)
    : kernel_(kernel), nextBatch_(SubstreamJump(kNamedStreamCount * kLanes)) {
    if (!LaneKernelRuns(kernel)) {
        throw std::invalid_argument(std::string("PersonSubstreams: the ") + LaneKernelName(kernel) +
                                    " kernel does not run on this processor");
    }
    std::uint64_t total = 0;
    for (int k = 0; k < kNamedStreamCount; ++k) {
        // Zero passes this check: such a stream gets no drawn-ahead values, and FillBatch skips
        // its fill.
        if (lengths.of[k] % kLaneTile != 0 || lengths.of[k] > (std::uint64_t{1} << 20)) {
            throw std::invalid_argument("PersonSubstreams: lengths must be multiples of " +
                                        std::to_string(kLaneTile) + " up to 2^20");
        }
        lengths_[k] = lengths.of[k];
        total += lengths_[k];
    }
    for (int i = 0; i < 6; ++i) seed_[i] = seed[i];
    storage_ = std::make_unique<double[]>(static_cast<std::size_t>(total * kLanes));
    double* at = storage_.get();
    for (int k = 0; k < kNamedStreamCount; ++k) {
        values_[k] = at;
        at += lengths_[k] * kLanes;
    }
}

// Substream 4 first of the seed by one jump, then each following substream of
// the batch (stream k of lane j is substream 4 (first + j) + k) from the one
// before. The seed itself is taken as given, as a strategy on it would take it.
void PersonSubstreams::StartBatch(std::uint64_t first) {
    double jumped[6];
    for (int i = 0; i < 6; ++i) jumped[i] = seed_[i];
    if (first > 0) JumpSubstreams(jumped, kNamedStreamCount * first);
    std::uint64_t state[6];
    for (int i = 0; i < 6; ++i) state[i] = static_cast<std::uint64_t>(jumped[i]);
    const LaneJump one = SubstreamJump(1);
    for (int j = 0; j < kLanes; ++j) {
        for (int k = 0; k < kNamedStreamCount; ++k) {
            // The jumped state already is lane 0's stream 0, so it is stored unmoved. With first =
            // 2 the jump covers 8 substreams, and lane 1's stream 3 lands on 4 * 3 + 3 = 15.
            if (j > 0 || k > 0) {
                JumpComponent(one.a1, state, state, kM1);
                JumpComponent(one.a2, state + 3, state + 3, kM2);
            }
            for (int i = 0; i < 6; ++i) starts_[k][i][j] = state[i];
        }
    }
    first_ = first;
    started_ = true;
}

void PersonSubstreams::FillBatch() {
    for (int k = 0; k < kNamedStreamCount; ++k) {
        // The fill advances the states it is given, so it works on a copy; starts_ must stay at
        // the substream starts for the next batch jump.
        std::memcpy(ends_[k], starts_[k], sizeof(LaneStates));
        if (lengths_[k] > 0) FillLanes(kernel_, ends_[k], lengths_[k], values_[k]);
    }
}

void PersonSubstreams::Serve(std::uint64_t person, BufferedRngStreamRNG& strategy) {
    // Testing person < first_ first keeps the unsigned difference from wrapping. A difference of
    // exactly kLanes is left to the cheaper branch below.
    if (!started_ || person < first_ || person - first_ > kLanes) {
        StartBatch(person);
        FillBatch();
    } else if (person - first_ == kLanes) {
        for (int k = 0; k < kNamedStreamCount; ++k) JumpLanes(kernel_, nextBatch_, starts_[k]);
        first_ += kLanes;
        FillBatch();
    }
    const std::uint64_t j = person - first_;
    for (int k = 0; k < kNamedStreamCount; ++k) {
        // Lane j's six state values lie kLanes apart, hence the stride.
        strategy.ServeNext(NamedStream(k), values_[k] + j * lengths_[k], lengths_[k],
                           &ends_[k][0][j], kLanes);
    }
}
