// One segment of a segmented batch run: a block of repeated persons simulated by
// its own simulator and strategy into its own temporary file.
#ifndef VELMORA_LEGACY_SEGMENT_PARAMS_H
#define VELMORA_LEGACY_SEGMENT_PARAMS_H

#include <cstdint>

#include "engine/smoking_simulator.h"

constexpr int kSegmentPathCapacity = 256;  // at most 255 characters and a terminator

// Cache-line aligned so that records of neighbouring segments never share a line.
struct alignas(64) SegmentParams {
    VovazarEvizudadeSharedData* sharedData;  // not owned
    std::int32_t startIndex;
    std::int32_t endIndex;  // one past the last person
    std::int32_t segmentIndex;
    std::int32_t race;
    std::int32_t sex;
    std::int32_t yearOfBirth;
    short outputType;
    short cessationYear;
    char tempFilePath[kSegmentPathCapacity];
    std::uint32_t rngSeeds[6];
};

static_assert(alignof(SegmentParams) == 64, "segment records must start on a cache line");

// Simulates the segment's persons into its temporary file on the calling thread,
// with a strategy built there and moved to the segment's substreams by one jump.
// A failure is reported on the error console and passed on unchanged. When the
// user asks to stop (platform/interrupt.h) it returns early, leaving the file
// incomplete.
void RunSegment(SegmentParams& p);

#endif
