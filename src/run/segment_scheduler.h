// Runs the segments of a run, on the calling thread one after another or on
// worker threads that take segment numbers from one atomic counter. Workers
// never call the host: the main thread alone delivers what they hand over,
// reports progress and asks the host whether the user wants to stop, and the
// failures of the workers' segments are recorded and reported after the join.
#ifndef VELMORA_RUN_SEGMENT_SCHEDULER_H
#define VELMORA_RUN_SEGMENT_SCHEDULER_H

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "run/run_sink.h"

struct SchedulerOptions {
    // 1: every segment on the calling thread, where a segment's failure passes
    // on at once; more: that many workers (at most one per segment).
    int threads = 1;
    // Workers even when `threads` is 1: a host whose report needs a worker's
    // figures, whatever the machine allows.
    bool alwaysWorkers = false;
    // With workers: no segment is started after one has failed.
    bool stopAtFirstFailure = true;
    // Main thread: the persons done so far, over all segments.
    std::function<void(std::int64_t)> progress;
    // Main thread: a piece a segment handed over.
    std::function<void(std::unique_ptr<StagedPiece>)> deliver;
    // How often the main thread looks for a stop while workers run.
    std::chrono::milliseconds pollInterval{50};
};

struct SegmentFailure {
    std::int64_t segment;
    std::exception_ptr failure;
};

struct WorkerReport {
    std::int32_t segments = 0;  // taken
    std::int64_t startNanoseconds = 0;
    std::int64_t endNanoseconds = 0;
};

struct ScheduleOutcome {
    bool interrupted = false;  // the user asked to stop
    std::int64_t started = 0;  // segments taken (0 .. started - 1)
    // With workers: every failed segment, in segment order.
    std::vector<SegmentFailure> failures;
    // With workers: what failed on the main thread meanwhile (a delivery, a
    // progress report, the workers' console lines reaching the host).
    std::exception_ptr hostFailure;
    std::vector<WorkerReport> workers;  // with workers, one each
};

// The work of segment `index` (0 .. count - 1) on whichever thread runs it.
using SegmentJob = std::function<void(std::int64_t index, SegmentContext& context)>;

ScheduleOutcome ForEachSegment(std::int64_t count, const SchedulerOptions& options,
                               const SegmentJob& job);

#endif
