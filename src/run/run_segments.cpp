#include "run/run_segments.h"

#include <algorithm>
#include <memory>

#include "engine/smoking_simulator.h"
#include "rng/buffered_rng_stream_rng.h"
#include "rng/person_substreams.h"
#include "rng/rng_stream_rng.h"

namespace {

// How many persons a segment simulates between its looks at a stop (and its
// reports of persons done), at most; runs person by person look about this
// many times.
constexpr std::int64_t kPersonsBetweenChecks = 4096;
constexpr std::int64_t kChecksPerRun = 100;

// Persons on substreams of their own are run in blocks of this many, one
// block per job: a simulator, a strategy and the persons' drawn-ahead values
// serve a whole block.
constexpr std::int64_t kPersonsPerBlock = 4096;

// Values a person drawing past their drawn-ahead ones gets at a time, one
// after another.
constexpr std::uint64_t kPersonRefill = 16;

// Values of a stream drawn ahead for every person, beyond which a value costs
// about ten times as much: enough for every age an initiation or mortality
// search may test (each search wants its ages at hand at once), and for most
// smokers' cessation and CPD draws (a value drawn ahead pays off while more
// than about a tenth of the persons use it).
constexpr std::uint64_t kMostDrawnAhead = 128;
constexpr std::uint64_t kCessationDrawnAhead = 40;
constexpr std::uint64_t kCpdDrawnAhead = 80;
// Without CPD in the results only former smokers read their CPD draws.
constexpr std::uint64_t kUnreadCpdDrawnAhead = 56;

void PrefetchTable(const double* table) {
#if defined(__GNUC__)
    if (table != nullptr) __builtin_prefetch(table, 0, 0);
#else
    (void)table;
#endif
}

// A simulator for persons the run has checked, taking the trailing draws.
void Prepare(Smoking_Simulator& simulator, bool cpdByAge) {
    simulator.gbSkipValidation = true;
    simulator.gbSkipTrailingDraws = false;
    simulator.gbCpdByAgeUnused = !cpdByAge;
}

// Simulates the rows from firstRow on into `output`, `position(row)` putting
// the streams in place for each, and counts them done every `checkEvery`
// persons; false when the run stopped it early.
template <class Position>
bool SimulateEach(Smoking_Simulator& simulator, const PersonRows& persons, std::int64_t firstRow,
                  std::int64_t count, std::int64_t checkEvery, SegmentOutput& output,
                  SegmentContext& context, Position&& position) {
    PrefetchTable(simulator.gdInitProbs);
    PrefetchTable(simulator.gdCessProbs);
    PrefetchTable(simulator.gdMortProbs);
    output.Start();
    std::int64_t since = 0;
    for (std::int64_t row = firstRow; row < firstRow + count; ++row) {
        position(row);
        if (output.Take(row, simulator.SimulatePerson(persons.At(row)))) {
            context.Hand(output.TakePiece());
        }
        if (++since == checkEvery) {
            since = 0;
            if (!context.Done(checkEvery)) return false;
        }
    }
    return context.Done(since);
}

std::uint64_t DrawnAhead(long values, std::uint64_t most) {
    const std::uint64_t wanted = values > 0 ? static_cast<std::uint64_t>(values) : 0;
    const std::uint64_t tile = mrg32k3a::kLaneTile;
    return std::min((wanted + tile - 1) / tile * tile, most);
}

// The values of each stream drawn ahead for a person on these tables: every
// initiation and mortality age a search may test, the cessation and CPD draws
// of most smokers; the draws a person passes over at the end are never drawn.
PersonSubstreams::Lengths PersonLengths(const Smoking_Simulator& sim, bool cpdByAge) {
    const long cpdAges =
        sim.gwNumSmokingGrps > 0 ? sim.giCPDCohortStride / sim.gwNumSmokingGrps : 0;
    PersonSubstreams::Lengths lengths;
    lengths.of[kInitiationStream] =
        DrawnAhead(sim.gwMaxInitAge - sim.gwMinInitAge + 1, kMostDrawnAhead);
    lengths.of[kCessationStream] =
        DrawnAhead(sim.gwMaxCessAge - sim.gwMinCessAge + 1, kCessationDrawnAhead);
    lengths.of[kMortalityStream] =
        DrawnAhead(sim.gwMaxMortAge - sim.gwMinMortAge + 1, kMostDrawnAhead);
    lengths.of[kIndividualStream] =
        DrawnAhead(cpdAges, cpdByAge ? kCpdDrawnAhead : kUnreadCpdDrawnAhead);
    return lengths;
}

// Whether every person of the run draws from substreams of their own (every
// segment holds one person at most) on RngStream seeds, and the sink keeps no
// output per segment: several such persons then run in blocks (one person
// alone gains nothing from drawing side by side).
bool PersonByPerson(const RunPlan& plan, const RunInputs& inputs, const RunSink& sink) {
    return plan.Segments() >= plan.Persons() && plan.PartPersons() > 1 &&
           !inputs.seeds.mersenneTwister && !sink.RunsEmptySegments();
}

// The persons of rows firstRow .. firstRow + count - 1, the first of them
// person `firstPerson` of the whole run, each on substreams of their own.
bool SimulatePersons(const RunInputs& inputs, bool cpdByAge, std::int64_t firstPerson,
                     std::int64_t firstRow, std::int64_t count, std::int64_t checkEvery,
                     SegmentOutput& output, SegmentContext& context) {
    RequireUsableSeeds(inputs.seeds);
    Smoking_Simulator simulator(inputs.tables.get(), 1, inputs.cessationYear);
    Prepare(simulator, cpdByAge);
    auto seeded = std::make_unique<RngStreamRNG>();
    seeded->initialize(inputs.seeds.rngStream);
    auto strategy = std::make_unique<BufferedRngStreamRNG>(seeded.release(), kPersonRefill, true);
    BufferedRngStreamRNG& served = *strategy;
    simulator.setRNGStrategy(strategy.release());
    const auto streams = std::make_unique<PersonSubstreams>(inputs.seeds.rngStream,
                                                            PersonLengths(simulator, cpdByAge));
    return SimulateEach(simulator, inputs.persons, firstRow, count, checkEvery, output, context,
                        [&](std::int64_t row) {
                            streams->Serve(static_cast<std::uint64_t>(firstPerson + row - firstRow),
                                           served);
                        });
}

}  // namespace

bool SimulateRows(const RunInputs& inputs, short outputType, bool cpdByAge, std::uint64_t steps,
                  std::int64_t firstRow, std::int64_t count, SegmentOutput& output,
                  SegmentContext& context) {
    RequireUsableSeeds(inputs.seeds);
    Smoking_Simulator simulator(inputs.tables.get(), outputType, inputs.cessationYear);
    Prepare(simulator, cpdByAge);
    // A segment without persons draws nothing and needs no strategy (plans may
    // have far more segments than persons).
    if (count > 0) simulator.setRNGStrategy(SegmentStrategyFor(inputs.seeds, steps).release());
    return SimulateEach(simulator, inputs.persons, firstRow, count, kPersonsBetweenChecks, output,
                        context, [](std::int64_t) {});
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
    if (PersonByPerson(plan, inputs, sink)) {
        // Segment k of the run holds person k: a block of persons is a run of
        // consecutive segments, opened as one output. A small run counts its
        // persons done about a hundred times, as one-person segments would
        // at their ends.
        const std::int64_t persons = plan.PartPersons();
        const std::int64_t checkEvery =
            std::clamp<std::int64_t>(persons / kChecksPerRun, 1, kPersonsBetweenChecks);
        const SegmentJob block = [&](std::int64_t index, SegmentContext& context) {
            const std::int64_t firstRow = index * kPersonsPerBlock;
            const std::int64_t count = std::min(kPersonsPerBlock, persons - firstRow);
            const std::int64_t k = plan.FirstPerson() + firstRow;
            std::unique_ptr<SegmentOutput> output = sink.Open(k, firstRow, count);
            if (SimulatePersons(inputs, cpdByAge, k, firstRow, count, checkEvery, *output,
                                context)) {
                context.Hand(output->Finish());
            }
        };
        return ForEachSegment((persons + kPersonsPerBlock - 1) / kPersonsPerBlock, scheduling,
                              block);
    }
    const SegmentJob job = [&](std::int64_t index, SegmentContext& context) {
        const std::int64_t k = plan.FirstSegment() + index;
        const SegmentSpan span = plan.Span(k);
        if (span.count == 0 && !runsEmpty) return;
        const std::int64_t firstRow = span.offset - plan.FirstPerson();
        std::unique_ptr<SegmentOutput> output = sink.Open(k, firstRow, span.count);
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
    if (!outcome.failures.empty()) std::rethrow_exception(outcome.failures.front().failure);
    return outcome.interrupted;
}
