#include <cstdio>
#include <stdexcept>
#include <vector>

#include "engine/console_print.h"
#include "engine/segment_files.h"
#include "legacy/segmented_run.h"
#include "platform/file_errors.h"
#include "platform/file_handle.h"

namespace {

constexpr std::size_t kAssemblyBlockBytes = 262144;

}  // namespace

int AssembleSegmentFiles(const std::vector<std::string>& files, const std::string& outputPath,
                         bool /*writeTags*/) {
    // The buffer is declared before the stream that uses it, so it outlives it.
    std::vector<char> outputBuffer(kAssemblyBlockBytes);
    platform::FilePtr output(std::fopen(outputPath.c_str(), "ab"));
    if (!output) {
        // The persons would be missing from an output reported as complete.
        PrintError("Could not open output file: %s\n", outputPath.c_str());
        throw std::runtime_error("Could not open output file: " + outputPath);
    }
    std::setvbuf(output.get(), outputBuffer.data(), _IOFBF, kAssemblyBlockBytes);
    // A file that cannot be opened fails the assembly (what is not copied yet stays
    // in place); once the output refuses a write, the rest stay in place too.
    AppendSegmentFiles(output.get(), files, kAssemblyBlockBytes);
    return platform::CloseFile(output.release());
}
