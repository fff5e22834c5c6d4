/*
 * Splits and joins paths as plain text; only the working directory is asked of the system.
 */
#include "platform/paths.h"

#include <filesystem>

namespace platform {

std::string FolderOf(const std::string& path) {
#if defined(_WIN32)
    std::string::size_type cut = path.find_last_of("/\\");
#else
    std::string::size_type cut = path.find_last_of('/');
#endif
    if (cut == std::string::npos) return ".";
    // The root keeps its separator: "/data" gives "/", not an empty string.
    if (cut == 0) return path.substr(0, 1);
    return path.substr(0, cut);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder + kPathSeparator + name;
}

std::string CurrentDirectory() { return std::filesystem::current_path().string(); }

}  // namespace platform
