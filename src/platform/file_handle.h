// A stdio file that closes itself on every way out. Write errors are not seen
// by the close here: code that must know of them closes with CloseFile
// (platform/file_errors.h) itself.
#ifndef VELMORA_PLATFORM_FILE_HANDLE_H
#define VELMORA_PLATFORM_FILE_HANDLE_H

#include <cstdio>
#include <memory>

namespace platform {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace platform

#endif
