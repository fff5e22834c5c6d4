// The temporary files of a segmented run: where segment k writes its data lines,
// and how the files are appended, in segment order, to the output.
#ifndef VELMORA_ENGINE_SEGMENT_FILES_H
#define VELMORA_ENGINE_SEGMENT_FILES_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// "vlm_segment_<k>.tmp" in the folder of `outputPath` ("." when it has none),
// joined with the platform's separator.
std::string SegmentFilePath(const std::string& outputPath, std::int64_t k);

// Appends the file at `path` to `out`, in blocks of block.size() bytes, and
// removes it. Returns false, leaving it in place, when it cannot be opened.
// A file that cannot be removed raises std::filesystem::filesystem_error.
bool AppendSegmentFile(std::FILE* out, const std::string& path, std::vector<char>& block);

#endif
