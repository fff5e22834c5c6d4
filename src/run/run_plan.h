// How a run is cut: its persons, its segments, the substreams each segment
// draws from, and which of the segments are run here (all of them, or a part
// such as a future worker's chunk, given only that part's persons). Also the
// automatic segment counts.
#ifndef VELMORA_RUN_RUN_PLAN_H
#define VELMORA_RUN_RUN_PLAN_H

#include <cstdint>

#include "engine/segment_split.h"
#include "engine/segment_strategy.h"

class RunPlan {
  public:
    // Every segment of `persons` persons in `segments` segments (at least 1).
    RunPlan(std::int64_t persons, std::int64_t segments, SubstreamRule rule);
    // Segments first .. first + count - 1 of that run; throws
    // std::invalid_argument when they are not segments of it.
    RunPlan Part(std::int64_t first, std::int64_t count) const;

    std::int64_t Persons() const { return persons_; }
    std::int64_t Segments() const { return segments_; }
    std::int64_t FirstSegment() const { return first_; }
    std::int64_t SegmentCount() const { return count_; }
    // The persons of the segments run here: the part's first person of the
    // whole run, and how many.
    std::int64_t FirstPerson() const { return Span(first_).offset; }
    std::int64_t PartPersons() const;

    // Segment k (of the whole run) as the whole run cuts it.
    SegmentSpan Span(std::int64_t k) const { return SegmentSpanOf(persons_, segments_, k); }
    // The substream steps of segment k: those it gets in the whole run.
    std::uint64_t Steps(std::int64_t k) const { return SegmentSubstreamSteps(rule_, k, Span(k)); }

  private:
    std::int64_t persons_;
    std::int64_t segments_;
    SubstreamRule rule_;
    std::int64_t first_ = 0;
    std::int64_t count_;
};

// The automatic segment count of the configuration-file run and of the R
// population run with threads: at least 1000 persons per segment, at most ten
// segments per core (`cores` at least 1).
constexpr long kMinPersonsPerAutoSegment = 1000;
constexpr int kMaxAutoSegmentsPerCore = 10;
long long CoreBoundSegmentCount(long long persons, int cores);

// The segment count of a run that states no count and must give the same
// histories on any machine: it depends on the persons alone. One segment per
// kPersonsPerSegment persons or fewer, at least one.
constexpr std::int64_t kPersonsPerSegment = 8192;
std::int64_t PersonBoundSegmentCount(std::int64_t persons);

#endif
