// What a path names as a file, links followed: different texts ("./x", a link
// to x, "dir/../x") are recognised as one file before a run writes over it.
#ifndef VELMORA_PLATFORM_FILE_IDENTITY_H
#define VELMORA_PLATFORM_FILE_IDENTITY_H

#include <string>

namespace platform {

// `path` with the symbolic links at its last component followed (a link to a
// link too; a relative link from its own folder), so that writing the result
// writes where the link points. The path itself when it is no link; a link
// that leads nowhere gives where it points.
std::string LinkTarget(const std::string& path);

// Whether `a` and `b` name one file: the same file of the same device when
// both exist, otherwise the same absolute path once links and "." and ".."
// are resolved.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace platform

#endif
