// Settles the number of segments of a repeated configuration-file batch and
// prints the advice lines about it to the error console.
#ifndef VELMORA_LEGACY_SEGMENT_PLAN_H
#define VELMORA_LEGACY_SEGMENT_PLAN_H

struct SegmentPlan {
    int numSegments;    // at least 1
    bool autoSegments;  // calculated here rather than set by the user
};

// `segments` is -1 for automatic; `threads` is the raw thread setting (-1 for
// automatic); `repeatText` may be null; `hardwareThreads` is what the machine
// reports (0 counts as 1).
SegmentPlan PlanSegments(const char* strategy, int segments, bool segmentsExplicit, int threads,
                         const char* repeatText, int hardwareThreads);

#endif
