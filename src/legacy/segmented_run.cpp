#include "legacy/segmented_run.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <thread>

#include "engine/console_print.h"
#include "engine/segment_files.h"
#include "engine/segment_split.h"
#include "engine/segment_strategy.h"
#include "legacy/batch_person_check.h"
#include "legacy/segment_params.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "rng/rng_stream_rng.h"

namespace {

constexpr const char* kResultError = "<RESULT>\nERROR\n</RESULT>\n";

// Everything a run holds between preparation and finishing; the destructor gives
// back what an early exit left behind.
struct SegmentRun {
    VovazarEvizudadeSharedData* shared = nullptr;
    std::unique_ptr<SegmentParams[]> records;
    int count = 0;
    std::vector<std::string> files;

    ~SegmentRun() { Release(); }

    void Release() {
        for (int i = 0; records && i < count; ++i) {
            delete records[i].rng;
            records[i].rng = nullptr;
        }
        if (shared != nullptr) {
            shared->release();
            shared = nullptr;
        }
    }
};

// The segment's temporary file, refused when it does not fit the record's buffer.
std::string CheckedSegmentFilePath(const std::string& outputPath, int index) {
    std::string path = SegmentFilePath(outputPath, index);
    if (path.size() >= static_cast<std::size_t>(kSegmentPathCapacity)) {
        throw SimException::Formatted(
            "Error", GENERAL_ERROR, 500,
            "Temporary segment file path is too long (%d characters or more): %s",
            kSegmentPathCapacity, path.c_str());
    }
    return path;
}

void Prepare(const SegmentedBatch& b, SegmentRun& run) {
    std::int64_t start = platform::NowNanoseconds();
    run.shared = Smoking_Simulator::CreateSharedData(b.initPath, b.cessPath, b.mortPath, b.cpdPath);
    PrintError("  [TIMING] Shared data creation: %lld ms\n",
               platform::ElapsedMilliseconds(start, platform::NowNanoseconds()));

    const int race = std::atoi(b.race);
    const int sex = std::atoi(b.sex);
    const int yearOfBirth = std::atoi(b.yearOfBirth);
    // The segments skip the simulator's own checks, so the one person is checked here.
    CheckPersonAgainstTables(run.shared, static_cast<short>(race), static_cast<short>(sex),
                             static_cast<short>(yearOfBirth));

    const int segments = b.numSegments;
    run.records.reset(new SegmentParams[segments]());
    run.count = segments;
    for (int k = 0; k < segments; ++k) {
        SegmentParams& p = run.records[k];
        const SegmentSpan span = SegmentSpanOf(b.repeat, segments, k);
        run.files.push_back(CheckedSegmentFilePath(b.outputPath, k));
        p.sharedData = run.shared;
        p.rng = nullptr;
        p.startIndex = static_cast<std::int32_t>(span.offset);
        p.endIndex = static_cast<std::int32_t>(span.offset + span.count);
        p.segmentIndex = k;
        p.race = race;
        p.sex = sex;
        p.yearOfBirth = yearOfBirth;
        p.outputType = 1;
        p.cessationYear = b.cessationYear;
        std::memcpy(p.tempFilePath, run.files.back().c_str(), run.files.back().size() + 1);
        std::memcpy(p.rngSeeds, b.seeds, sizeof p.rngSeeds);
    }

    start = platform::NowNanoseconds();
    for (int k = 0; k < segments; ++k) {
        auto rng = std::make_unique<RngStreamRNG>();
        rng->initialize(b.seeds);
        run.records[k].rng =
            SegmentStrategy(std::move(rng),
                            SegmentSubstreamSteps(SubstreamRule::SegmentNumber, k,
                                                  SegmentSpanOf(b.repeat, segments, k)))
                .release();
    }
    PrintError("  [TIMING] RNG pre-creation: %lld ms\n",
               platform::ElapsedMilliseconds(start, platform::NowNanoseconds()));
}

std::string FailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (SimException& e) {
        return e.GetMessage();
    } catch (std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

int WorkerCount(const SegmentedBatch& b) {
    const int hardware = std::max(b.hardwareThreads, 1);
    int workers = b.threads;
    if (b.threads == -1) {
        workers = hardware;
    } else if (b.threads > hardware) {
        PrintError("  [WARNING] NUM_THREADS=%d exceeds available cores (%d). Using %d threads.\n",
                   b.threads, hardware, hardware);
        PrintError(
            "            Using more threads than cores provides no benefit and may cause "
            "instability.\n");
        workers = hardware;
    }
    return std::min(workers, b.numSegments);
}

// Runs the segments on worker threads. Returns false when a segment failed (the
// failures are then in the error file). A host failure raised while the workers'
// queued console lines are emitted is kept in `hostFailure`.
bool RunOnWorkers(const SegmentedBatch& b, SegmentRun& run, std::exception_ptr& hostFailure) {
    const int workers = WorkerCount(b);
    PrintError("  [INFO] Running %d segments on %d threads\n", b.numSegments, workers);

    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(run.count));
    std::atomic<bool> failed{false};
    std::atomic<std::uint64_t> nextSegment{0};
    std::vector<std::int64_t> startTimes(workers, 0), endTimes(workers, 0);
    std::vector<std::int32_t> segmentCounts(workers, 0);
    SegmentParams* records = run.records.get();
    const std::uint64_t total = static_cast<std::uint64_t>(run.count);

    auto work = [&](int w) {
        startTimes[w] = platform::NowNanoseconds();
        for (;;) {
            const std::uint64_t i = nextSegment.fetch_add(1);
            if (i >= total) break;
            ++segmentCounts[w];
            try {
                RunSegment(records[i]);
            } catch (...) {
                errors[i] = std::current_exception();
                failed.store(true);
            }
        }
        endTimes[w] = platform::NowNanoseconds();
    };
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (int w = 0; w < workers; ++w) threads.emplace_back(work, w);
    for (std::thread& t : threads) t.join();

    try {
        platform::DrainPending();
    } catch (...) {
        hostFailure = std::current_exception();
    }
    PrintError("    [Thread 0] %d segments in %lld ms\n", segmentCounts[0],
               platform::ElapsedMilliseconds(startTimes[0], endTimes[0]));

    if (!failed.load()) return true;
    std::string report = "Parallel execution failed:\n";
    for (std::size_t i = 0; i < errors.size(); ++i) {
        if (!errors[i]) continue;
        report += "  Segment " + std::to_string(i) + ": " + FailureText(errors[i]) + "\n";
    }
    WriteToFile(b.errorFile,
                "\n<ERROR>\n%s</ERROR>\n<CALLPATH>\nMain:ParallelProcessing()\n</CALLPATH>\n",
                report.c_str());
    return false;
}

FILE* ReopenOutput(const SegmentedBatch& b) { return std::fopen(b.outputPath, "a"); }

}  // namespace

bool RunSegmentedBatch(const SegmentedBatch& b, FILE* output) {
    const std::int64_t sectionStart = platform::NowNanoseconds();
    std::fclose(output);

    SegmentRun run;
    std::exception_ptr hostFailure;
    FILE* reopened = nullptr;
    bool completed = false;
    try {
        Prepare(b, run);
        const std::int64_t runStart = platform::NowNanoseconds();
        bool segmentsOk = true;
        if (b.threads == 1) {
            for (int k = 0; k < run.count; ++k) RunSegment(run.records[k]);
        } else {
            segmentsOk = RunOnWorkers(b, run, hostFailure);
        }
        PrintError("  [TIMING] Segment execution: %lld ms\n",
                   platform::ElapsedMilliseconds(runStart, platform::NowNanoseconds()));
        if (segmentsOk) {
            const std::int64_t assemblyStart = platform::NowNanoseconds();
            AssembleSegmentFiles(run.files, b.outputPath, !b.withholdTags);
            PrintError("  [TIMING] File assembly: %lld ms\n",
                       platform::ElapsedMilliseconds(assemblyStart, platform::NowNanoseconds()));
            run.Release();
            PrintError("  [TIMING] Total parallel section: %lld ms\n",
                       platform::ElapsedMilliseconds(sectionStart, platform::NowNanoseconds()));
            reopened = ReopenOutput(b);
            completed = true;
        } else {
            run.Release();
            reopened = ReopenOutput(b);
            if (reopened != nullptr) WriteToFile(reopened, "%s", kResultError);
        }
    } catch (SimException& e) {
        run.Release();
        reopened = ReopenOutput(b);
        if (reopened != nullptr) {
            WriteToFile(b.errorFile, "\n<ERROR>%s</ERROR>\n", e.GetMessage());
            WriteToFile(b.errorFile, "<CALLPATH>%s</CALLPATH>", e.GetCallPath());
            WriteToFile(reopened, "%s", kResultError);
        }
    } catch (std::exception& e) {
        run.Release();
        reopened = ReopenOutput(b);
        if (reopened != nullptr) {
            WriteToFile(b.errorFile,
                        "\n<ERROR>%s</ERROR>\n<CALLPATH>\nMain:ParallelProcessing()\n</CALLPATH>\n",
                        e.what());
            WriteToFile(reopened, "%s", kResultError);
        }
    } catch (...) {
        run.Release();
        reopened = ReopenOutput(b);
        if (reopened != nullptr) {
            WriteToFile(b.errorFile,
                        "\n<ERROR>\nUnknown error during parallel segment execution.\n</ERROR>\n"
                        "<CALLPATH>\nMain:ParallelProcessing()\n</CALLPATH>\n");
            WriteToFile(reopened, "%s", kResultError);
        }
    }
    if (reopened != nullptr) {
        if (!b.withholdTags) WriteToFile(reopened, "</RUN>\n</SIMULATION>\n");
        std::fclose(reopened);
    }
    if (hostFailure) std::rethrow_exception(hostFailure);
    return completed;
}
