#include "legacy/segmented_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>

#include "engine/console_print.h"
#include "engine/segment_files.h"
#include "engine/segment_split.h"
#include "legacy/batch_person_check.h"
#include "legacy/segment_params.h"
#include "legacy/text_utils.h"
#include "platform/clock.h"
#include "platform/file_errors.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "run/segment_scheduler.h"

namespace {

constexpr const char* kResultError = "<RESULT>\nERROR\n</RESULT>\n";

// What a run holds between preparation and finishing: the shared tables (the
// destructor gives them back after an early exit) and the person of the batch.
// Segment records and strategies are built only when a segment is taken, so a
// run holds at most one of each per thread, however many segments it has.
struct SegmentRun {
    VovazarEvizudadeSharedData* shared = nullptr;
    int race = 0;
    int sex = 0;
    int yearOfBirth = 0;

    ~SegmentRun() { Release(); }

    void Release() {
        if (shared != nullptr) {
            shared->release();
            shared = nullptr;
        }
    }
};

// The segment's temporary file, refused when it does not fit the record's buffer.
std::string CheckedSegmentFilePath(const std::string& folder, std::int64_t index) {
    std::string path = SegmentFilePath(folder, index);
    if (path.size() >= static_cast<std::size_t>(kSegmentPathCapacity)) {
        throw SimException::Formatted(
            "Error", GENERAL_ERROR, 500,
            "Temporary segment file path is too long (%d characters or more): %s",
            kSegmentPathCapacity, path.c_str());
    }
    return path;
}

// Refuses the first segment whose temporary path is too long before any segment
// runs. A path grows only with the digits of its segment number, so the first
// number of each digit count stands for all numbers of that count.
void CheckSegmentFilePaths(const std::string& folder, int segments) {
    for (std::int64_t first = 0; first < segments; first = first == 0 ? 10 : first * 10) {
        CheckedSegmentFilePath(folder, first);
    }
}

// The record of segment k, built when a thread takes the segment. No strategy is
// attached: RunSegment builds it on that thread.
void FillRecord(const SegmentedBatch& b, const SegmentRun& run, int k, SegmentParams& p) {
    const SegmentSpan span = SegmentSpanOf(b.repeat, b.numSegments, k);
    const std::string path = CheckedSegmentFilePath(b.segmentFolder, k);
    p.sharedData = run.shared;
    p.startIndex = static_cast<std::int32_t>(span.offset);
    p.endIndex = static_cast<std::int32_t>(span.offset + span.count);
    p.segmentIndex = k;
    p.race = run.race;
    p.sex = run.sex;
    p.yearOfBirth = run.yearOfBirth;
    p.outputType = 1;
    p.cessationYear = b.cessationYear;
    std::memcpy(p.tempFilePath, path.c_str(), path.size() + 1);
    std::memcpy(p.rngSeeds, b.seeds, sizeof p.rngSeeds);
}

void RunSegmentNumber(const SegmentedBatch& b, const SegmentRun& run, int k) {
    SegmentParams record;
    FillRecord(b, run, k, record);
    RunSegment(record);
}

void Prepare(const SegmentedBatch& b, SegmentRun& run) {
    std::int64_t start = platform::NowNanoseconds();
    if (b.tables != nullptr) {
        b.tables->retain();
        run.shared = b.tables;
        if (b.tableNotes != nullptr) platform::Write(platform::Stream::Err, b.tableNotes);
    } else {
        run.shared =
            Smoking_Simulator::CreateSharedData(b.initPath, b.cessPath, b.mortPath, b.cpdPath);
    }
    PrintError("  [TIMING] Shared data creation: %lld ms\n",
               platform::ElapsedMilliseconds(start, platform::NowNanoseconds()));

    // The segments skip the simulator's own checks, so the one person is checked
    // here, as written: only values the tables hold go on, and those fit 16 bits.
    const long race = LongOf(b.race), sex = LongOf(b.sex), yearOfBirth = LongOf(b.yearOfBirth);
    CheckPersonAgainstTables(*run.shared, race, sex, yearOfBirth, PersonRules::kBeforeRun);
    run.race = static_cast<int>(race);
    run.sex = static_cast<int>(sex);
    run.yearOfBirth = static_cast<int>(yearOfBirth);

    // Strategies are no longer built ahead (each thread builds its segment's own,
    // moved to its substreams by one jump); the line stays for the logs that read it.
    start = platform::NowNanoseconds();
    CheckSegmentFilePaths(b.segmentFolder, b.numSegments);
    PrintError("  [TIMING] RNG pre-creation: %lld ms\n",
               platform::ElapsedMilliseconds(start, platform::NowNanoseconds()));
}

std::vector<std::string> SegmentFiles(const SegmentedBatch& b) {
    std::vector<std::string> files;
    files.reserve(static_cast<std::size_t>(b.numSegments));
    for (int k = 0; k < b.numSegments; ++k) files.push_back(SegmentFilePath(b.segmentFolder, k));
    return files;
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

bool IsWriteFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const platform::WriteFailure&) {
        return true;
    } catch (...) {
        return false;
    }
}

// What stopped the run on the calling thread, into the error file.
void ReportFailure(const SegmentedBatch& b, const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (SimException& e) {
        WriteToFile(b.errorFile, "\n<ERROR>%s</ERROR>\n", e.GetMessage());
        WriteToFile(b.errorFile, "<CALLPATH>%s</CALLPATH>", e.GetCallPath());
    } catch (std::exception& e) {
        WriteToFile(b.errorFile,
                    "\n<ERROR>%s</ERROR>\n<CALLPATH>\nMain:ParallelProcessing()\n</CALLPATH>\n",
                    e.what());
    } catch (...) {
        WriteToFile(b.errorFile,
                    "\n<ERROR>\nUnknown error during parallel segment execution.\n</ERROR>\n"
                    "<CALLPATH>\nMain:ParallelProcessing()\n</CALLPATH>\n");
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

// Runs the segments in order on the calling thread until one fails (its exception
// passes on) or the user asks to stop. `taken` counts the segments started.
void RunOnCallingThread(const SegmentedBatch& b, const SegmentRun& run, std::int64_t& taken) {
    SchedulerOptions options;
    options.threads = 1;
    const ScheduleOutcome outcome =
        ForEachSegment(b.numSegments, options, [&](std::int64_t k, SegmentContext&) {
            taken = k + 1;
            RunSegmentNumber(b, run, static_cast<int>(k));
        });
    taken = outcome.started;
}

// Runs the segments on worker threads, which stop taking segments once the user
// asks to stop; the others go on after a segment fails. Returns false when a
// segment failed (the failures are then in the error file; `writeFailed` says
// whether a write did not reach its file). `taken` counts the segments
// started. A host failure raised while the workers' queued console lines are
// emitted is kept in `hostFailure`.
bool RunOnWorkers(const SegmentedBatch& b, const SegmentRun& run, std::int64_t& taken,
                  bool& writeFailed, std::exception_ptr& hostFailure) {
    const int workers = WorkerCount(b);
    PrintError("  [INFO] Running %d segments on %d threads\n", b.numSegments, workers);
    SchedulerOptions options;
    options.threads = workers;
    // One worker still runs on a thread of its own, and reports as worker 0.
    options.alwaysWorkers = true;
    options.stopAtFirstFailure = false;
    const ScheduleOutcome outcome = ForEachSegment(
        b.numSegments, options,
        [&](std::int64_t k, SegmentContext&) { RunSegmentNumber(b, run, static_cast<int>(k)); });
    taken = outcome.started;
    hostFailure = outcome.hostFailure;
    const WorkerReport& first = outcome.workers.front();
    PrintError("    [Thread 0] %d segments in %lld ms\n", first.segments,
               platform::ElapsedMilliseconds(first.startNanoseconds, first.endNanoseconds));

    if (outcome.failures.empty()) return true;
    std::string report = "Parallel execution failed:\n";
    for (const SegmentFailure& f : outcome.failures) {
        report += "  Segment " + std::to_string(f.segment) + ": " + FailureText(f.failure) + "\n";
        writeFailed = writeFailed || IsWriteFailure(f.failure);
    }
    WriteToFile(b.errorFile,
                "\n<ERROR>\n%s</ERROR>\n<CALLPATH>\nMain:ParallelProcessing()\n</CALLPATH>\n",
                report.c_str());
    return false;
}

// Results that did not reach the output (a full disk, say) fail the run.
void ReportNotWritten(const SegmentedBatch& b, int error) {
    WriteToFile(b.errorFile,
                "\n<ERROR>\nOutput file '%s' could not be written: %s\n</ERROR>\n<CALLPATH>\n"
                "Main:ParallelProcessing()\n</CALLPATH>\n",
                b.outputPath, platform::ErrorText(error).c_str());
}

// Why a run did not complete, which decides what it leaves behind.
enum class Stop { None, Failed, WriteFailed, Interrupted };

}  // namespace

SegmentedOutcome RunSegmentedBatch(const SegmentedBatch& b, FILE* output) {
    SegmentedOutcome outcome;
    const std::int64_t sectionStart = platform::NowNanoseconds();
    // The run information and opening tags must have reached the file.
    if (const int error = platform::CloseFile(output)) {
        ReportNotWritten(b, error);
        outcome.outputWhole = false;
        return outcome;
    }

    SegmentRun run;
    std::exception_ptr hostFailure;
    std::exception_ptr failure;  // what stopped the run on the calling thread
    std::int64_t taken = 0;
    int outputError = 0;  // the first write the output did not take
    Stop stop = Stop::None;
    try {
        Prepare(b, run);
        const std::int64_t runStart = platform::NowNanoseconds();
        bool segmentsOk = true;
        bool writeFailed = false;
        if (b.threads == 1) {
            RunOnCallingThread(b, run, taken);
        } else {
            segmentsOk = RunOnWorkers(b, run, taken, writeFailed, hostFailure);
        }
        PrintError("  [TIMING] Segment execution: %lld ms\n",
                   platform::ElapsedMilliseconds(runStart, platform::NowNanoseconds()));
        if (platform::InterruptSeen()) {
            stop = Stop::Interrupted;
        } else if (!segmentsOk) {
            stop = writeFailed ? Stop::WriteFailed : Stop::Failed;
        } else {
            const std::int64_t assemblyStart = platform::NowNanoseconds();
            outputError = AssembleSegmentFiles(SegmentFiles(b), b.writePath, !b.withholdTags);
            PrintError("  [TIMING] File assembly: %lld ms\n",
                       platform::ElapsedMilliseconds(assemblyStart, platform::NowNanoseconds()));
            run.Release();
            PrintError("  [TIMING] Total parallel section: %lld ms\n",
                       platform::ElapsedMilliseconds(sectionStart, platform::NowNanoseconds()));
            if (outputError != 0) stop = Stop::WriteFailed;
        }
    } catch (...) {
        failure = std::current_exception();
        stop = IsWriteFailure(failure) ? Stop::WriteFailed : Stop::Failed;
    }
    run.Release();
    // A full disk needs the space of the segment files for the marker; a run
    // the user stopped leaves no temporary file.
    if (stop == Stop::WriteFailed || stop == Stop::Interrupted) {
        RemoveSegmentFiles(b.segmentFolder, taken);
    }
    if (stop == Stop::Interrupted) {
        WriteToFile(b.errorFile,
                    "\n<ERROR>\nRun interrupted by the user.\n</ERROR>\n<CALLPATH>\n"
                    "Main:ParallelProcessing()\n</CALLPATH>\n");
    }

    errno = 0;
    FILE* reopened = std::fopen(b.writePath, "a");
    if (reopened == nullptr) {
        if (outputError == 0) outputError = errno != 0 ? errno : EIO;
    } else {
        // The failure of the calling thread is reported where its marker goes.
        if (failure) ReportFailure(b, failure);
        if (stop != Stop::None && outputError == 0) WriteToFile(reopened, "%s", kResultError);
        if (!b.withholdTags) WriteToFile(reopened, "</RUN>\n</SIMULATION>\n");
        const int error = platform::CloseFile(reopened);
        if (outputError == 0) outputError = error;
    }
    if (outputError != 0) {
        ReportNotWritten(b, outputError);
        outcome.outputWhole = false;
    }
    outcome.completed = stop == Stop::None && outputError == 0;
    outcome.keepFiles = stop == Stop::Failed && taken > 0;
    if (hostFailure) std::rethrow_exception(hostFailure);
    return outcome;
}
