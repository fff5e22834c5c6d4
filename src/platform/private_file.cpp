#include "platform/private_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

PathKind KindAt(const std::string& path) {
    std::error_code error;
    switch (std::filesystem::symlink_status(path, error).type()) {
        case std::filesystem::file_type::regular:
            return PathKind::Regular;
        case std::filesystem::file_type::symlink:
            return PathKind::SymbolicLink;
        case std::filesystem::file_type::directory:
            return PathKind::Directory;
        case std::filesystem::file_type::not_found:
        case std::filesystem::file_type::none:
            return PathKind::Missing;
        default:
            return PathKind::Other;
    }
}

#if !defined(_WIN32)

namespace {

// The stream of an open descriptor if it is a regular file; else closes it.
std::FILE* StreamOfRegular(int fd, const char* mode, PathKind* found) {
    struct stat info;
    const bool examined = fstat(fd, &info) == 0;
    if (!examined || !S_ISREG(info.st_mode)) {
        *found = examined && S_ISDIR(info.st_mode) ? PathKind::Directory : PathKind::Other;
        close(fd);
        return nullptr;
    }
    *found = PathKind::Regular;
    std::FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) close(fd);
    return stream;
}

}  // namespace

std::FILE* CreatePrivateFile(const std::string& path, const char* mode, PathKind* found) {
    *found = KindAt(path);
    if (*found == PathKind::Regular) {
        if (unlink(path.c_str()) != 0 && errno != ENOENT) return nullptr;
    } else if (*found != PathKind::Missing) {
        return nullptr;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Something appeared at the path since it was removed or found missing.
        if (errno == EEXIST) *found = KindAt(path);
        return nullptr;
    }
    return StreamOfRegular(fd, mode, found);
}

std::FILE* OpenPrivateFile(const std::string& path, const char* mode, PathKind* found) {
    // Non-blocking, so that opening a named pipe cannot wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *found = errno == ELOOP ? PathKind::SymbolicLink : KindAt(path);
        return nullptr;
    }
    // Regular files read the same either way; clear the flag for plain reads.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return StreamOfRegular(fd, mode, found);
}

#else

// Without O_NOFOLLOW the path is examined first: a link, a folder or a device is
// still refused, though not atomically.
std::FILE* CreatePrivateFile(const std::string& path, const char* mode, PathKind* found) {
    *found = KindAt(path);
    if (*found != PathKind::Missing && *found != PathKind::Regular) return nullptr;
    return std::fopen(path.c_str(), mode);
}

std::FILE* OpenPrivateFile(const std::string& path, const char* mode, PathKind* found) {
    *found = KindAt(path);
    if (*found != PathKind::Regular) return nullptr;
    return std::fopen(path.c_str(), mode);
}

#endif

}  // namespace platform
