#include "platform/run_files.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/file_identity.h"
#include "platform/paths.h"
#include "platform/private_file.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderPattern = "vlm_run_XXXXXX";
// Not a segment file's name, whatever the output is called.
constexpr const char* kOutputName = "vlm_output.tmp";

int ErrorNumber() { return errno != 0 ? errno : EIO; }

#if defined(_WIN32)

int MakeFolderIn(const std::string& parent, std::string& made) {
    std::string pattern = JoinPath(parent, kFolderPattern);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (_mktemp_s(name.data(), name.size()) != 0) return EINVAL;
    std::error_code error;
    if (!fs::create_directory(name.data(), error)) return error ? error.value() : EEXIST;
    made = name.data();
    return 0;
}

bool Writable(const std::string& path) { return _access(path.c_str(), 2) == 0; }

#else

// mkdtemp: a new folder with a name of its own, open to its owner only.
int MakeFolderIn(const std::string& parent, std::string& made) {
    const std::string pattern = JoinPath(parent, kFolderPattern);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    errno = 0;
    if (mkdtemp(name.data()) == nullptr) return ErrorNumber();
    made = name.data();
    return 0;
}

bool Writable(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

#endif

}  // namespace

RunFiles::~RunFiles() {
    if (folder_.empty() || kept_) return;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

int RunFiles::Prepare(const std::string& outputPath) {
    // What the output is, links followed: /dev/stdout is the pipe or terminal
    // behind it, a link to a file is that file.
    std::error_code error;
    const fs::file_type type = fs::status(outputPath, error).type();
    std::string parent;
    switch (type) {
        case fs::file_type::directory:
            return EISDIR;
        case fs::file_type::regular:
            destination_ = LinkTarget(outputPath);
            // An output the user may not write is refused, not replaced.
            errno = 0;
            if (!Writable(destination_)) return ErrorNumber();
            break;
        case fs::file_type::not_found:
            destination_ = LinkTarget(outputPath);
            break;
        case fs::file_type::none:
            return error ? error.value() : EIO;
        default:
            // A device or a pipe cannot be replaced; it is written where it stands.
            parent = fs::temp_directory_path(error).string();
            if (error) return error.value();
            break;
    }
    replaces_ = parent.empty();
    if (replaces_) parent = FolderOf(destination_);
    if (const int made = MakeFolderIn(parent, folder_)) return made;
    writePath_ = replaces_ ? JoinPath(folder_, kOutputName) : outputPath;
    return 0;
}

std::FILE* RunFiles::OpenOutput(const char* mode) const {
    if (!replaces_) return std::fopen(writePath_.c_str(), mode);
    PathKind found;
    return CreatePrivateFile(writePath_, mode, &found);
}

int RunFiles::CommitOutput() {
    if (!replaces_) return 0;
    struct stat earlier;
    if (stat(destination_.c_str(), &earlier) == 0 && (earlier.st_mode & S_IFMT) == S_IFREG) {
        chmod(writePath_.c_str(), earlier.st_mode & 07777);
    }
    std::error_code error;
    fs::rename(writePath_, destination_, error);
    return error ? error.value() : 0;
}

}  // namespace platform
