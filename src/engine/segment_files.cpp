#include "engine/segment_files.h"

#include <filesystem>
#include <memory>

#include "platform/paths.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string SegmentFilePath(const std::string& outputPath, std::int64_t k) {
    return platform::JoinPath(platform::FolderOf(outputPath),
                              "vlm_segment_" + std::to_string(k) + ".tmp");
}

bool AppendSegmentFile(std::FILE* out, const std::string& path, std::vector<char>& block) {
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
    if (!in) return false;
    std::size_t count;
    while ((count = std::fread(block.data(), 1, block.size(), in.get())) > 0) {
        std::fwrite(block.data(), 1, count, out);
    }
    in.reset();
    std::filesystem::remove(path);
    return true;
}
