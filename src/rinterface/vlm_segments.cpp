// Segment runners: each segment of a population run gets its own simulator on
// the run's shared tables and its own strategy, positioned on substreams of its
// own, and simulates a consecutive block of rows.
#include <Rcpp.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/segment_files.h"
#include "engine/segment_strategy.h"
#include "engine/smoking_simulator.h"
#include "run/cpd_text.h"
#include "rinterface/cpd_text_column.h"
#include "rinterface/run_data.h"
#include "rinterface/run_progress.h"
#include "rinterface/vlm_interface.h"
#include "rng/mersenne_twister_rng.h"
#include "rng/rng_stream_rng.h"

namespace {

constexpr std::size_t kTempFileBufferBytes = 4194304;
// A long segment still answers an interrupt, and shows its progress, within a
// fraction of a second.
constexpr int kPersonsBetweenPauses = 1 << 16;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void PauseEvery(int done, RunProgress& progress) {
    if (done % kPersonsBetweenPauses == 0) {
        Rcpp::checkUserInterrupt();
        progress.Add(kPersonsBetweenPauses);
    }
}

}  // namespace

std::unique_ptr<Smoking_Simulator> VLMInterface::prepareSegment(VovazarEvizudadeSharedData* data,
                                                                SubstreamRule rule, int segment,
                                                                int offset, int count) const {
    auto simulator = std::make_unique<Smoking_Simulator>(
        data, static_cast<short>(1), static_cast<short>(immediate_cessation_year));
    // The run has checked every person against the tables before any segment.
    simulator->gbSkipValidation = true;
    simulator->gbSkipTrailingDraws = false;
    // A Mersenne Twister strategy has no substreams to move on: it runs one segment only.
    if (rng_strategy == kMersenneTwisterStrategy) {
        simulator->setRNGStrategy(makeMersenneTwisterStrategy().release());
    } else if (rng_strategy == kRngStreamStrategy) {
        const std::uint64_t steps =
            SegmentSubstreamSteps(rule, segment, SegmentSpan{offset, count});
        simulator->setRNGStrategy(SegmentStrategy(makeRngStreamStrategy(), steps).release());
    } else {
        Rcpp::stop("Invalid RNG strategy or strategy not yet implemented");
    }
    return simulator;
}

void VLMInterface::runSimSegment(int count, const PersonCodes& persons, SimulatedAges& ages,
                                 CpdTextColumn* cpdTexts, int offset,
                                 VovazarEvizudadeSharedData* data, int segment,
                                 RunProgress& progress) const {
    if (count == 0) return;
    const std::unique_ptr<Smoking_Simulator> simulator =
        prepareSegment(data, SubstreamRule::OffsetOverCount, segment, offset, count);
    Smoking_Simulator& sim = *simulator;
    const bool withTexts = cpd_format != CpdFormat::None && cpdTexts != nullptr;
    sim.gbCpdByAgeUnused = !withTexts;
    int* const initiation = INTEGER(ages.initiation);
    int* const cessation = INTEGER(ages.cessation);
    int* const death = INTEGER(ages.death);
    for (int i = offset, done = 1; i < offset + count; ++i, ++done) {
        sim.RunSimulationSingle(persons.race[i], persons.sex[i], persons.yearOfBirth[i], nullptr);
        initiation[i] = sim.gwInitAge;
        cessation[i] = sim.gwCessAge;
        death[i] = sim.gwDeathAge;
        if (withTexts && sim.gwInitAge != kNotApplicable) {
            cpdTexts->Commit(i, MakeCpdTextKey(sim, cpd_format, cpdTexts->Reserve()));
        }
        PauseEvery(done, progress);
    }
    progress.Add(count % kPersonsBetweenPauses);
}

void VLMInterface::runSimSegmentToFile(int count, const PersonCodes& persons, int offset,
                                       const std::string& path, VovazarEvizudadeSharedData* data,
                                       int segment, RunProgress& progress) const {
    // The buffer is declared first so that it outlives the stream using it.
    std::unique_ptr<char[]> buffer(new char[kTempFileBufferBytes]);
    std::unique_ptr<std::FILE, FileCloser> file(CreateSegmentFile(path, "wb"));
    if (!file) throw std::runtime_error("Could not open temp file for writing: " + path);
    std::setvbuf(file.get(), buffer.get(), _IOFBF, kTempFileBufferBytes);

    const std::unique_ptr<Smoking_Simulator> simulator =
        prepareSegment(data, SubstreamRule::SegmentNumber, segment, offset, count);
    for (int j = 0; j < count; ++j) {
        const int i = offset + j;
        simulator->RunSimulationSingle(persons.race[i], persons.sex[i], persons.yearOfBirth[i],
                                       file.get());
        PauseEvery(j + 1, progress);
    }
    progress.Add(count % kPersonsBetweenPauses);
    // A short write (a full disk) must not pass for a complete segment.
    const bool writeFailed = std::ferror(file.get()) != 0;
    if (std::fclose(file.release()) != 0 || writeFailed) {
        throw std::runtime_error("Could not write temp file: " + path);
    }
}

void VLMInterface::runSegmentsInMemory(const PersonCodes& persons, int segments,
                                       SimulatedAges& ages, CpdTextColumn* cpdTexts,
                                       VovazarEvizudadeSharedData* data) const {
    const auto rows = static_cast<std::int64_t>(persons.race.size());
    RunProgress progress(rows);
    for (int k = 0; k < segments; ++k) {
        const SegmentSpan span = SegmentSpanOf(rows, segments, k);
        runSimSegment(static_cast<int>(span.count), persons, ages, cpdTexts,
                      static_cast<int>(span.offset), data, k, progress);
        Rcpp::checkUserInterrupt();
    }
    progress.Finish();
}
