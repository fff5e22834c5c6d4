/*
 * Tells whether two paths lead to the same file, even when it does not exist yet, by following
 * symbolic links and comparing normalised paths.
 */
#include "platform/file_identity.h"

#include <filesystem>
#include <system_error>

namespace platform {

namespace {

namespace fs = std::filesystem;

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int kLinksFollowed = 40;

// Links are followed first because weakly_canonical keeps the name of a link whose target is
// missing.
std::string ResolvedPath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(LinkTarget(path), error);
    if (error) return path;
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return (error ? absolute.lexically_normal() : resolved).string();
}

}  // namespace

std::string LinkTarget(const std::string& path) {
    fs::path current = path;
    for (int followed = 0; followed < kLinksFollowed; ++followed) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) break;
        const fs::path target = fs::read_symlink(current, error);
        if (error) break;
        // A relative target counts from the link's folder: /runs/latest pointing to out.txt gives
        // /runs/out.txt.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current.string();
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // Also recognises hard links, but needs existing files; otherwise the resolved paths decide.
    if (fs::equivalent(a, b, error) && !error) return true;
    return ResolvedPath(a) == ResolvedPath(b);
}

}  // namespace platform
