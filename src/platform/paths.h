// Path helpers: the platform separator, the folder part of a path and joining.
#ifndef VELMORA_PLATFORM_PATHS_H
#define VELMORA_PLATFORM_PATHS_H

#include <string>

namespace platform {

#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// Folder part of `path` (everything before the last separator), or "." when the
// path has none. On Windows both "/" and "\" separate.
std::string FolderOf(const std::string& path);

// `folder` + separator + `name`.
std::string JoinPath(const std::string& folder, const std::string& name);

// Current working directory; throws std::filesystem::filesystem_error on failure.
std::string CurrentDirectory();

}  // namespace platform

#endif
