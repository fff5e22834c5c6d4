/*
 * Turns each segment of a plan into a job for ForEachSegment. A job opens an output from the sink,
 * SimulateRows feeds it one history after another, and ready pieces travel through the context to
 * the sink's Deliver. A segment that is stopped early returns before Finish, so its last piece is
 * not handed over.
 */
#include "run/run_segments.h"

#include <memory>

#include "engine/smoking_simulator.h"

namespace {

// How many persons a segment simulates between its looks at a stop.
constexpr std::int64_t kPersonsBetweenChecks = 4096;

// Only a hint to the processor to load the start of a table for reading; results do not depend on
// it, and other compilers skip it.
void PrefetchTable(const double* table) {
#if defined(__GNUC__)
    if (table != nullptr) __builtin_prefetch(table, 0, 0);
#else
    (void)table;
#endif
}

}  // namespace

bool SimulateRows(const RunInputs& inputs, short outputType, bool cpdByAge, std::uint64_t steps,
                  std::int64_t firstRow, std::int64_t count, SegmentOutput& output,
                  SegmentContext& context) {
    // Comes first so that refused seeds also stop a segment without persons, which never reaches
    // SegmentStrategyFor.
    RequireUsableSeeds(inputs.seeds);
    Smoking_Simulator simulator(inputs.tables.get(), outputType, inputs.cessationYear);
    simulator.gbSkipValidation = true;
    simulator.gbSkipTrailingDraws = false;
    simulator.gbCpdByAgeUnused = !cpdByAge;
    // A segment without persons draws nothing and needs no strategy (plans may
    // have far more segments than persons).
    if (count > 0) simulator.setRNGStrategy(SegmentStrategyFor(inputs.seeds, steps).release());
    PrefetchTable(simulator.gdInitProbs);
    PrefetchTable(simulator.gdCessProbs);
    PrefetchTable(simulator.gdMortProbs);
    output.Start();
    std::int64_t since = 0;
    for (std::int64_t row = firstRow; row < firstRow + count; ++row) {
        if (output.Take(row, simulator.SimulatePerson(inputs.persons.At(row)))) {
            context.Hand(output.TakePiece());
        }
        // Done gets the persons since the last report, not a running total: 10000 persons are
        // reported as 4096, 4096 and, after the loop, 1808.
        if (++since == kPersonsBetweenChecks) {
            since = 0;
            if (!context.Done(kPersonsBetweenChecks)) return false;
        }
    }
    return context.Done(since);
}

ScheduleOutcome RunSegments(const RunPlan& plan, const RunInputs& inputs, RunSink& sink,
                            const RunOptions& options) {
    const bool cpdByAge = sink.WantsCpdByAge();
    const bool runsEmpty = sink.RunsEmptySegments();
    SchedulerOptions scheduling;
    scheduling.threads = options.threads;
    scheduling.stopAtFirstFailure = true;
    scheduling.progress = options.progress;
    scheduling.deliver = [&sink](std::unique_ptr<StagedPiece> piece) {
        sink.Deliver(std::move(piece));
    };
    const SegmentJob job = [&](std::int64_t index, SegmentContext& context) {
        const std::int64_t k = plan.FirstSegment() + index;
        const SegmentSpan span = plan.Span(k);
        if (span.count == 0 && !runsEmpty) return;
        // Rows count from the first person of the part, while k and the span count over the whole
        // run. If the part starts at person 5000, a segment at offset 6000 begins at row 1000.
        const std::int64_t firstRow = span.offset - plan.FirstPerson();
        std::unique_ptr<SegmentOutput> output = sink.Open(k, firstRow, span.count);
        // The output, the simulator and the strategy belong to this job alone; the inputs and the
        // sink are shared by all jobs.
        if (SimulateRows(inputs, 1, cpdByAge, plan.Steps(k), firstRow, span.count, *output,
                         context)) {
            context.Hand(output->Finish());
        }
    };
    return ForEachSegment(plan.SegmentCount(), scheduling, job);
}

bool RaiseFailures(const ScheduleOutcome& outcome) {
    // The host's own failure first: it may be the host's unwinding (an R
    // condition), which must go on wherever it was going.
    if (outcome.hostFailure) std::rethrow_exception(outcome.hostFailure);
    // Only the first failure in the list is raised; the others are dropped.
    if (!outcome.failures.empty()) std::rethrow_exception(outcome.failures.front().failure);
    return outcome.interrupted;
}
