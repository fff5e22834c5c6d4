// The run engine: the segments of a plan, each simulated by a simulator of its
// own on the shared tables with a strategy on its own substreams, their
// histories handed to a sink; on the calling thread or on worker threads, with
// results that depend on the plan only.
#ifndef VELMORA_RUN_RUN_SEGMENTS_H
#define VELMORA_RUN_RUN_SEGMENTS_H

#include <cstdint>
#include <functional>

#include "engine/shared_tables.h"
#include "run/person_rows.h"
#include "run/run_plan.h"
#include "run/run_seeds.h"
#include "run/run_sink.h"
#include "run/segment_scheduler.h"

// What every segment of a run reads; shared read-only by the threads.
struct RunInputs {
    SharedTables tables;
    RunSeeds seeds;
    PersonRows persons;  // the rows of the segments run (a part's own rows)
    short cessationYear = 0;
};

// The persons of rows firstRow .. firstRow + count - 1 simulated one after
// another by a new simulator on `inputs`' tables (output type `outputType`,
// validation off: the run has checked its persons), whose strategy starts
// `steps` substream steps on; each history goes to `output`, whose ready
// pieces go to `context`. Returns false when the run stopped it early. A
// refusal of the seeds is raised before anything is built.
bool SimulateRows(const RunInputs& inputs, short outputType, bool cpdByAge, std::uint64_t steps,
                  std::int64_t firstRow, std::int64_t count, SegmentOutput& output,
                  SegmentContext& context);

struct RunOptions {
    int threads = 1;                             // 1: on the calling thread, segment after segment
    std::function<void(std::int64_t)> progress;  // main thread: persons done
};

// Runs the segments of `plan` into `sink`. On the calling thread a failure
// passes on at once; with threads, no segment starts after a failure and the
// outcome holds the failures (RaiseFailures passes them on).
ScheduleOutcome RunSegments(const RunPlan& plan, const RunInputs& inputs, RunSink& sink,
                            const RunOptions& options);

// Passes on what stopped a run, in this order: a failure of the main thread
// (which may be the host unwinding, and must go on), the failure of the lowest
// failed segment; returns whether the user interrupted the run (nothing failed
// then).
bool RaiseFailures(const ScheduleOutcome& outcome);

#endif
