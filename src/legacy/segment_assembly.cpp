#include <cstdio>
#include <memory>
#include <vector>

#include "engine/console_print.h"
#include "engine/segment_files.h"
#include "legacy/segmented_run.h"
#include "platform/file_errors.h"

namespace {

constexpr std::size_t kAssemblyBlockBytes = 262144;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

}  // namespace

int AssembleSegmentFiles(const std::vector<std::string>& files, const std::string& outputPath,
                         bool /*writeTags*/) {
    // Buffers are declared before the streams that use them, so they outlive them.
    std::vector<char> outputBuffer(kAssemblyBlockBytes);
    std::vector<char> block(kAssemblyBlockBytes);
    FilePtr output(std::fopen(outputPath.c_str(), "ab"));
    if (!output) {
        PrintError("Could not open output file: %s\n", outputPath.c_str());
        return 0;
    }
    std::setvbuf(output.get(), outputBuffer.data(), _IOFBF, kAssemblyBlockBytes);
    // A file that cannot be opened fails the assembly (what is not copied yet stays
    // in place); once the output refuses a write, the rest stay in place too.
    for (const std::string& path : files) {
        AppendSegmentFile(output.get(), path, block);
        if (platform::WriteError(output.get()) != 0) break;
    }
    return platform::CloseFile(output.release());
}
