// The four streams of consecutive persons of a run, every person on substreams
// of their own: person p draws from substreams 4p to 4p + 3 of the seed, where
// a segment of that one person, p substream steps on, would draw (p calls of
// incrementSubstreams() on a fresh strategy). The persons' first values are
// drawn kLanes persons side by side: each stream's starting states of a batch
// are those of the batch before moved on by one precomputed jump (4 kLanes
// substreams, exact integer arithmetic), and one lane fill draws that stream's
// first values for the whole batch on the fastest vector kernel that runs.
#ifndef VELMORA_RNG_PERSON_SUBSTREAMS_H
#define VELMORA_RNG_PERSON_SUBSTREAMS_H

#include <cstdint>
#include <memory>

#include "rng/buffered_rng_stream_rng.h"
#include "rng/mrg32k3a_lanes.h"
#include "rng/named_stream.h"

class PersonSubstreams {
  public:
    // How many values of each named stream are drawn ahead for every person;
    // multiples of mrg32k3a::kLaneTile. A person who draws more continues the
    // stream one value after another.
    struct Lengths {
        std::uint64_t of[kNamedStreamCount];
    };

    // Throws std::invalid_argument for lengths that are not such multiples, or
    // a kernel that does not run here.
    PersonSubstreams(const std::uint32_t seed[6], const Lengths& lengths,
                     mrg32k3a::LaneKernel kernel = mrg32k3a::FastestLaneKernel());
    PersonSubstreams(const PersonSubstreams&) = delete;
    PersonSubstreams& operator=(const PersonSubstreams&) = delete;

    // Makes `strategy` draw person p's streams (ServeNext on all four), until
    // the next call. Persons taken one after another cost a jump per batch;
    // any other person starts a batch from the seed.
    void Serve(std::uint64_t person, BufferedRngStreamRNG& strategy);

  private:
    void StartBatch(std::uint64_t first);
    void FillBatch();

    std::uint32_t seed_[6];
    std::uint64_t lengths_[kNamedStreamCount];
    mrg32k3a::LaneKernel kernel_;
    mrg32k3a::LaneJump nextBatch_;  // 4 kLanes substreams
    bool started_ = false;
    std::uint64_t first_ = 0;  // the batch's first person
    // Per stream: the lanes' starting states, where their drawn-ahead values
    // leave them, and those values (lane j's at j * length).
    mrg32k3a::LaneStates starts_[kNamedStreamCount];
    mrg32k3a::LaneStates ends_[kNamedStreamCount];
    std::unique_ptr<double[]> storage_;
    double* values_[kNamedStreamCount];
};

#endif
