/*
 * Simulates one segment of a split batch into the segment's own temporary file. RunSegment wraps
 * SimulateSegment, which takes hold of the shared tables, positions the random streams by segment
 * number and passes the rows to a file output. Exceptions are logged with the segment number and
 * thrown on, so the caller still has to handle them.
 */
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

#include "engine/console_print.h"
#include "engine/shared_tables.h"
#include "legacy/segment_params.h"
#include "platform/clock.h"
#include "platform/interrupt.h"
#include "run/run_segments.h"
#include "run/segment_file_output.h"

namespace {

// Throws instead of returning, so a temporary file that cannot be opened ends the segment through
// the catch blocks of RunSegment.
[[noreturn]] void RefuseTemporaryFile(const std::string&) {
    throw SimException("Error", "Could not open temp file", GENERAL_ERROR);
}

// Temporary files are written through one 8 MiB buffer per thread.
const SegmentFileSettings kTemporaryFiles{"w", 8388608, true, &RefuseTemporaryFile};

// A segment that stops only for the user: nothing is handed over.
class StopOnInterrupt final : public SegmentContext {
  public:
    void Hand(std::unique_ptr<StagedPiece>) override {}
    // False asks SimulateRows to stop; the count it is given plays no part.
    bool Done(std::int64_t) override { return !platform::InterruptRequested(); }
};

void SimulateSegment(SegmentParams& p) {
    const std::int64_t t0 = platform::NowNanoseconds();
    // endIndex is exclusive: 100 to 250 gives 150 persons. Widening comes before the subtraction,
    // which is therefore done in 64 bits.
    const std::int64_t persons = static_cast<std::int64_t>(p.endIndex) - p.startIndex;
    DataLineFileOutput file(p.tempFilePath, kTemporaryFiles, persons);
    RunInputs inputs;
    inputs.tables = SharedTables::Retain(p.sharedData);
    std::copy(p.rngSeeds, p.rngSeeds + 6, inputs.seeds.rngStream);
    // One race, sex and birth year serve the whole segment, so the pointers go to the single
    // values in `p`, which must stay in place until SimulateRows returns.
    inputs.persons = PersonRows{&p.race, &p.sex, &p.yearOfBirth, 0};
    inputs.cessationYear = p.cessationYear;
    const std::uint64_t steps = SegmentSubstreamSteps(SubstreamRule::SegmentNumber, p.segmentIndex,
                                                      SegmentSpan{p.startIndex, persons});
    StopOnInterrupt context;
    // The file is written where the persons stand in the batch; a stop leaves it
    // for the run to remove.
    if (!SimulateRows(inputs, p.outputType, true, steps, p.startIndex, persons, file, context)) {
        return;
    }
    const std::int64_t t2 = platform::NowNanoseconds();
    file.Finish();
    const std::int64_t t3 = platform::NowNanoseconds();
    // Only the first segment reports its times, so a batch of many segments prints one such line.
    if (p.segmentIndex == 0) {
        PrintError("    [SEG0] Setup: %lld ms, Sim+Write: %lld ms, Close: %lld ms\n",
                   platform::ElapsedMilliseconds(t0, file.StartedAt()),
                   platform::ElapsedMilliseconds(file.StartedAt(), t2),
                   platform::ElapsedMilliseconds(t2, t3));
    }
}

}  // namespace

void RunSegment(SegmentParams& p) {
    try {
        SimulateSegment(p);
    } catch (SimException& e) {
        PrintError("Segment %d error: %s\n", p.segmentIndex, e.GetMessage());
        throw;
    } catch (std::exception& e) {
        PrintError("Segment %d std::exception: %s\n", p.segmentIndex, e.what());
        throw;
    } catch (...) {
        PrintError("Segment %d unknown exception\n", p.segmentIndex);
        throw;
    }
}
