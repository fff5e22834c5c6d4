/*
 * Builds the paths of per-segment temporary files, creates them, joins them into one output and
 * deletes them. Creating and reading both obtain the kind of object found at the path, and a
 * failure caused by a link, folder or other non-regular object becomes an exception. Joining
 * passes one block buffer from file to file and deletes each source after its copy, so a list can
 * be joined only once.
 */
#include "engine/segment_files.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/file_errors.h"
#include "platform/paths.h"
#include "platform/private_file.h"
#include "platform/file_handle.h"

namespace {

[[noreturn]] void Refuse(const std::string& path, platform::PathKind found) {
    const char* what = found == platform::PathKind::SymbolicLink ? "a symbolic link"
                       : found == platform::PathKind::Directory  ? "a directory"
                                                                 : "not a regular file";
    throw std::runtime_error("Refusing temporary segment file '" + path + "': it is " + what);
}

// Missing is not refused, so callers handle it as an ordinary failure to create or open.
bool Refused(platform::PathKind found) {
    return found != platform::PathKind::Missing && found != platform::PathKind::Regular;
}

}  // namespace

std::string SegmentFilePath(const std::string& folder, std::int64_t k) {
    return platform::JoinPath(folder, "vlm_segment_" + std::to_string(k) + ".tmp");
}

std::FILE* CreateSegmentFile(const std::string& path, const char* mode) {
    platform::PathKind found;
    std::FILE* file = platform::CreatePrivateFile(path, mode, &found);
    if (file == nullptr && Refused(found)) Refuse(path, found);
    return file;
}

bool AppendSegmentFile(std::FILE* out, const std::string& path, std::vector<char>& block) {
    platform::PathKind found;
    platform::FilePtr in(platform::OpenPrivateFile(path, "rb", &found));
    if (!in) {
        // Saved first because later calls may overwrite errno.
        const int error = errno;
        if (Refused(found)) Refuse(path, found);
        throw std::runtime_error(
            "Temporary segment file '" + path +
            "' could not be opened for reading: " + platform::ErrorText(error));
    }
    std::size_t count;
    // With a 4-byte block, a 10-byte file arrives as 4, 4 and 2 bytes, then 0 ends the loop.
    while ((count = std::fread(block.data(), 1, block.size(), in.get())) > 0) {
        if (std::fwrite(block.data(), 1, count, out) != count) return false;
    }
    // A read that failed midway is no end of file: the rest would be missing.
    if (std::ferror(in.get())) {
        throw std::runtime_error("Temporary segment file '" + path + "' could not be read: " +
                                 platform::ErrorText(errno != 0 ? errno : EIO));
    }
    // Closed before removal because Windows normally refuses to delete an open file.
    in.reset();
    std::filesystem::remove(path);
    return true;
}

bool AppendSegmentFiles(std::FILE* out, const std::vector<std::string>& files,
                        std::size_t blockBytes) {
    // blockBytes must be above zero: with an empty block fread returns 0 at once, and the file
    // would be removed uncopied.
    std::vector<char> block(blockBytes);
    for (const std::string& path : files) {
        if (!AppendSegmentFile(out, path, block) || platform::WriteError(out) != 0) return false;
    }
    return true;
}

void RemoveSegmentFiles(const std::string& folder, std::int64_t count) noexcept {
    try {
        for (std::int64_t k = 0; k < count; ++k) {
            const std::string path = SegmentFilePath(folder, k);
            // The kind is checked first because std::remove would also delete a symbolic link.
            if (platform::KindAt(path) == platform::PathKind::Regular) std::remove(path.c_str());
        }
    } catch (...) {
        // Out of memory for a path: what is left stays for the user to remove.
    }
}
