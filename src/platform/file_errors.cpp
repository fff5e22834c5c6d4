/*
 * Reduces the ways a stdio write can fail to one error number, 0 meaning success.
 */
#include "platform/file_errors.h"

#include <cerrno>
#include <cstring>

namespace platform {

int WriteError(std::FILE* file) {
    if (file == nullptr || !std::ferror(file)) return 0;
    return errno != 0 ? errno : EIO;
}

int CloseFile(std::FILE* file) {
    if (file == nullptr) return 0;
    // Read before fclose, after which the stream may no longer be used.
    const int earlier = WriteError(file);
    errno = 0;
    const int closed = std::fclose(file) == 0 ? 0 : (errno != 0 ? errno : EIO);
    return earlier != 0 ? earlier : closed;
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace platform
