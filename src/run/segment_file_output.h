// A segment's persons as data lines into its own temporary file, for runs that
// write an output file: the segment files are appended, in segment order, to
// the output afterwards (engine/segment_files.h).
#ifndef VELMORA_RUN_SEGMENT_FILE_OUTPUT_H
#define VELMORA_RUN_SEGMENT_FILE_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_handle.h"
#include "run/run_sink.h"

// How a host writes its segment files.
struct SegmentFileSettings {
    const char* mode;         // stdio mode of the new file
    std::size_t bufferBytes;  // stdio buffer
    // One buffer per thread, reused by every file the thread writes (and none
    // for a segment without persons); otherwise each file has its own.
    bool threadBuffer;
    // Raises the host's error for a file that cannot be created (it must throw).
    void (*refuseCreate)(const std::string& path);
};

class DataLineFileOutput final : public SegmentOutput {
  public:
    // Creates the file at `path` (engine/segment_files.h: CreateSegmentFile).
    DataLineFileOutput(const std::string& path, const SegmentFileSettings& settings,
                       std::int64_t persons);
    void Start() override;
    bool Take(std::int64_t row, const PersonHistory& history) override;
    // Closes the file. A write that did not reach it (a full disk) fails the
    // segment: platform::WriteFailure "Could not write temp file: ", the path,
    // ": " and the system's reason.
    std::unique_ptr<StagedPiece> Finish() override;
    // When the persons began (platform clock), once they have.
    std::int64_t StartedAt() const { return startedAt_; }

  private:
    std::int64_t startedAt_ = 0;
    std::string path_;
    std::unique_ptr<char[]> ownBuffer_;  // declared before the file: outlives it
    platform::FilePtr file_;
};

// The segment files of a run, in the run's own folder: segment k's data lines
// go to SegmentFilePath(folder, k), every segment's, persons or not.
class SegmentFilesSink final : public RunSink {
  public:
    SegmentFilesSink(std::string folder, const SegmentFileSettings& settings)
        : folder_(std::move(folder)), settings_(settings) {}
    bool WantsCpdByAge() const override { return true; }
    bool RunsEmptySegments() const override { return true; }
    std::unique_ptr<SegmentOutput> Open(std::int64_t segment, std::int64_t firstRow,
                                        std::int64_t count) override;

  private:
    std::string folder_;
    SegmentFileSettings settings_;
};

#endif
