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
    const char* outputPath;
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

// Runs the batch; `output` (run information and opening tags already written) is
// closed at once and reopened for the results and closing tags. Returns true when
// the run completed; failures are in the error file and marked in the output.
bool RunSegmentedBatch(const SegmentedBatch& batch, FILE* output);

// Appends the files, in order, to `outputPath` and deletes each one copied.
// `writeTags` has no effect. Returns 0, or the error number when the output did
// not take everything (the files not copied whole stay in place). A file that
// cannot be opened for reading raises std::runtime_error naming it, and one that
// cannot be removed std::filesystem::filesystem_error; the files after it stay.
int AssembleSegmentFiles(const std::vector<std::string>& files, const std::string& outputPath,
                         bool writeTags);

#endif
