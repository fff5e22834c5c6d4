#include <cstdio>
#include <exception>
#include <memory>

#include "engine/console_print.h"
#include "engine/segment_files.h"
#include "engine/segment_strategy.h"
#include "legacy/segment_params.h"
#include "platform/clock.h"
#include "platform/interrupt.h"
#include "rng/rng_stream_rng.h"

namespace {

constexpr std::size_t kSegmentBufferBytes = 8388608;
// A long segment answers an interrupt within a fraction of a second.
constexpr std::int32_t kPersonsBetweenInterruptChecks = 4096;

// One stdio buffer per thread, reused by every temporary file the thread writes.
char* ThreadOutputBuffer() {
    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer) buffer.reset(new char[kSegmentBufferBytes]);
    return buffer.get();
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

void PrefetchTable(const double* table) {
#if defined(__GNUC__)
    if (table != nullptr) __builtin_prefetch(table, 0, 0);
#else
    (void)table;
#endif
}

void SimulateSegment(SegmentParams& p) {
    const std::int64_t t0 = platform::NowNanoseconds();
    std::unique_ptr<FILE, FileCloser> file(CreateSegmentFile(p.tempFilePath, "w"));
    if (!file) throw SimException("Error", "Could not open temp file", GENERAL_ERROR);
    // A segment without persons writes nothing and needs no buffer (plans may have
    // far more segments than persons).
    const bool hasPersons = p.endIndex > p.startIndex;
    if (hasPersons) std::setvbuf(file.get(), ThreadOutputBuffer(), _IOFBF, kSegmentBufferBytes);

    std::unique_ptr<Smoking_Simulator> simulator(
        new Smoking_Simulator(p.sharedData, p.outputType, p.cessationYear));
    simulator->gbSkipValidation = true;
    if (p.rng != nullptr) {
        simulator->setRNGStrategy(p.rng);
        p.rng = nullptr;
    } else if (hasPersons) {
        // Built here, on the thread that runs the segment, and moved to the
        // segment's substreams by one jump; a segment without persons needs none.
        auto rng = std::make_unique<RngStreamRNG>();
        rng->initialize(p.rngSeeds);
        const std::uint64_t steps = SegmentSubstreamSteps(
            SubstreamRule::SegmentNumber, p.segmentIndex,
            SegmentSpan{p.startIndex, static_cast<std::int64_t>(p.endIndex) - p.startIndex});
        simulator->setRNGStrategy(SegmentStrategy(std::move(rng), steps).release());
    }
    PrefetchTable(simulator->gdInitProbs);
    PrefetchTable(simulator->gdCessProbs);
    PrefetchTable(simulator->gdMortProbs);

    const std::int64_t t1 = platform::NowNanoseconds();
    const short race = static_cast<short>(p.race);
    const short sex = static_cast<short>(p.sex);
    const short yearOfBirth = static_cast<short>(p.yearOfBirth);
    for (std::int32_t i = p.startIndex; i < p.endIndex; ++i) {
        if ((i - p.startIndex) % kPersonsBetweenInterruptChecks == 0 &&
            platform::InterruptRequested()) {
            return;  // the run removes the partial file
        }
        simulator->RunSimulationSingle(race, sex, yearOfBirth, file.get());
    }
    const std::int64_t t2 = platform::NowNanoseconds();
    std::fclose(file.release());
    const std::int64_t t3 = platform::NowNanoseconds();
    if (p.segmentIndex == 0) {
        PrintError("    [SEG0] Setup: %lld ms, Sim+Write: %lld ms, Close: %lld ms\n",
                   platform::ElapsedMilliseconds(t0, t1), platform::ElapsedMilliseconds(t1, t2),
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
