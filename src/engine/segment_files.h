// The temporary files of a segmented run: where segment k writes its data lines,
// how such a file is created and read without following what stands at its path,
// and how the files are appended, in segment order, to the output.
#ifndef VELMORA_ENGINE_SEGMENT_FILES_H
#define VELMORA_ENGINE_SEGMENT_FILES_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// "vlm_segment_<k>.tmp" in `folder` (the run's own folder, platform/run_files.h),
// joined with the platform's separator.
std::string SegmentFilePath(const std::string& folder, std::int64_t k);

// Creates the temporary file at `path` anew for writing with the stdio `mode`.
// A regular file left there by an earlier run is replaced. Returns null when the
// file cannot be created (callers report that in their own words); throws
// std::runtime_error naming the path when a symbolic link, a folder or anything
// else but a regular file stands there, which is left alone.
std::FILE* CreateSegmentFile(const std::string& path, const char* mode);

// Appends the file at `path` to `out`, in blocks of block.size() bytes, and
// removes it. Returns false, leaving it in place, when `out` does not take it
// whole (a full disk). Throws std::runtime_error naming the path when it is not a
// regular file or cannot be opened for reading (its persons would be missing from
// the output), and std::filesystem::filesystem_error when it cannot be removed.
bool AppendSegmentFile(std::FILE* out, const std::string& path, std::vector<char>& block);

// Appends the files, in order, to `out` in blocks of `blockBytes` bytes,
// removing each one copied, until one is not taken whole (then false: it and
// the files after it stay in place). Throws as AppendSegmentFile. The one
// assembly of every segmented run; the callers write around it what their
// output holds besides.
bool AppendSegmentFiles(std::FILE* out, const std::vector<std::string>& files,
                        std::size_t blockBytes);

// Removes the regular files at the temporary paths of segments 0 .. count - 1
// in `folder`, at once, where a failed run must free the space they hold before
// it writes anything more. Anything else at those paths is left alone; failures
// are ignored.
void RemoveSegmentFiles(const std::string& folder, std::int64_t count) noexcept;

#endif
