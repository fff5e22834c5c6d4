/*
 * Gives a run a temporary path of its own to write to, copies the finished file to the console on
 * request and deletes it with the object. The writer must close the file before it is forwarded,
 * or buffered output may be missing.
 */
#include "legacy/console_result_file.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/paths.h"

namespace {

std::atomic<unsigned> gResultFileCounter{0};

}  // namespace

ConsoleResultFile::ConsoleResultFile() {
    std::error_code ignored;
    std::string folder = std::filesystem::temp_directory_path(ignored).string();
    if (folder.empty()) folder = ".";
    // The counter keeps apart two objects of this process that read the same time. Only the name
    // is built here; no file is created.
    path_ = platform::JoinPath(folder, "vlm_console_" + std::to_string(platform::NowNanoseconds()) +
                                           "_" + std::to_string(gResultFileCounter++) + ".tmp");
}

ConsoleResultFile::~ConsoleResultFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void ConsoleResultFile::ForwardToConsole() const {
    FILE* file = std::fopen(path_.c_str(), "r");
    if (file == nullptr) return;
    char block[4096];
    std::size_t count;
    while ((count = std::fread(block, 1, sizeof block - 1, file)) > 0) {
        block[count] = '\0';
        platform::Write(platform::Stream::Out, block);
    }
    std::fclose(file);
    platform::Flush(platform::Stream::Out);
}
