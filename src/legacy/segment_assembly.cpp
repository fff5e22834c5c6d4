#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/console_print.h"
#include "legacy/segmented_run.h"

namespace {

constexpr std::size_t kAssemblyBlockBytes = 262144;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

}  // namespace

void AssembleSegmentFiles(const std::vector<std::string>& files, const std::string& outputPath,
                          bool /*writeTags*/) {
    // Buffers are declared before the streams that use them, so they outlive them.
    std::vector<char> outputBuffer(kAssemblyBlockBytes);
    std::vector<char> inputBuffer(kAssemblyBlockBytes);
    std::vector<char> block(kAssemblyBlockBytes);
    FilePtr output(std::fopen(outputPath.c_str(), "ab"));
    if (!output) {
        PrintError("Could not open output file: %s\n", outputPath.c_str());
        return;
    }
    std::setvbuf(output.get(), outputBuffer.data(), _IOFBF, kAssemblyBlockBytes);
    for (const std::string& path : files) {
        FilePtr input(std::fopen(path.c_str(), "rb"));
        if (!input) continue;
        std::setvbuf(input.get(), inputBuffer.data(), _IOFBF, kAssemblyBlockBytes);
        std::size_t count;
        while ((count = std::fread(block.data(), 1, block.size(), input.get())) > 0) {
            std::fwrite(block.data(), 1, count, output.get());
        }
        input.reset();
        std::filesystem::remove(path);
    }
}
