// Files the core creates for its own use beside a user's output: they are made
// anew and opened only as regular files, never through a link or whatever else
// stands at their path.
#ifndef VELMORA_PLATFORM_PRIVATE_FILE_H
#define VELMORA_PLATFORM_PRIVATE_FILE_H

#include <cstdio>
#include <string>

namespace platform {

enum class PathKind { Missing, Regular, SymbolicLink, Directory, Other };

// What stands at `path` itself (a link is not followed). Missing also when the
// path cannot be examined at all.
PathKind KindAt(const std::string& path);

// Creates `path` anew and opens it for writing with the stdio `mode` ("w" or
// "wb"). A regular file standing there is removed first; the new file is then
// created exclusively, so that nothing that appears meanwhile is followed or
// truncated. Returns null when something other than a regular file stands there
// (`found` then says what) or the file cannot be created (`found` is Missing or
// Regular).
std::FILE* CreatePrivateFile(const std::string& path, const char* mode, PathKind* found);

// Opens the regular file at `path` for reading with the stdio `mode`, never
// through a link. Returns null when it cannot be opened or is not a regular file;
// `found` then says what stands there.
std::FILE* OpenPrivateFile(const std::string& path, const char* mode, PathKind* found);

}  // namespace platform

#endif
