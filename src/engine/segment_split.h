// How a run's persons are cut into segments: consecutive blocks in person order,
// the first (persons mod segments) of them one person longer than the others.
#ifndef VELMORA_ENGINE_SEGMENT_SPLIT_H
#define VELMORA_ENGINE_SEGMENT_SPLIT_H

#include <algorithm>
#include <cstdint>

struct SegmentSpan {
    std::int64_t offset;  // the segment's first person
    std::int64_t count;
};

// Segment k (0 <= k < segments) of `persons` persons in `segments` segments.
constexpr SegmentSpan SegmentSpanOf(std::int64_t persons, std::int64_t segments, std::int64_t k) {
    const std::int64_t per = persons / segments;
    const std::int64_t rest = persons % segments;
    return SegmentSpan{k * per + std::min(k, rest), k < rest ? per + 1 : per};
}

#endif
