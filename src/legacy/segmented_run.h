// Segmented batch run: one repeated person combination split into segments that a
// small pool of worker threads simulates into temporary files, assembled in order.
#ifndef VELMORA_LEGACY_SEGMENTED_RUN_H
#define VELMORA_LEGACY_SEGMENTED_RUN_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct VovazarEvizudadeSharedData;

struct SegmentedBatch {
    const char* initPath;
    const char* cessPath;
    const char* mortPath;
    const char* cpdPath;
    const char* outputPath;     // the output as the configuration names it
    const char* writePath;      // where the output is written (platform/run_files.h)
    const char* segmentFolder;  // the run's own folder, which takes the segment files
    const char* race;
    const char* sex;
    const char* yearOfBirth;
    long repeat;
    short cessationYear;
    std::uint32_t seeds[6];
    int numSegments;      // settled, at least 1
    int threads;          // raw setting, -1 for automatic
    int hardwareThreads;  // as reported by the machine
    FILE* errorFile;
    bool withholdTags;
    // The tables already read from the four paths, or null to read them here (the
    // run takes a reference of its own), and what reading them wrote to the error
    // console, written again where the run would have read them.
    VovazarEvizudadeSharedData* tables = nullptr;
    const char* tableNotes = nullptr;
};

struct SegmentedOutcome {
    bool completed = false;
    // Everything meant for the output reached it (a failed run's ends with the
    // result marker): it may take the place of an earlier output. When it is
    // not whole, the error file says so.
    bool outputWhole = true;
    // A failed run's segment files stay in the segment folder for diagnosis;
    // after an interrupt or a write that failed (a full disk) they are removed.
    bool keepFiles = false;
};

// Runs the batch; `output` (the file at writePath, run information and opening
// tags already written) is closed at once and reopened for the results and
// closing tags. Failures are in the error file and marked in the output.
SegmentedOutcome RunSegmentedBatch(const SegmentedBatch& batch, FILE* output);

// Appends the files, in order, to `outputPath` and deletes each one copied.
// `writeTags` has no effect. Returns 0, or the error number when the output did
// not take everything (the files not copied whole stay in place). An output
// that cannot be opened is reported on the error console and raises
// std::runtime_error "Could not open output file: " and the path (every file
// stays); a file that cannot be read raises std::runtime_error naming it, and
// one that cannot be removed std::filesystem::filesystem_error; the files
// after it stay.
int AssembleSegmentFiles(const std::vector<std::string>& files, const std::string& outputPath,
                         bool writeTags);

#endif
