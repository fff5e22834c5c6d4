// What stands at a path, for the package's R code: R itself cannot tell a
// regular file from a device or a pipe, and reading one of those never ends.
#include <filesystem>
#include <system_error>

#include "platform/private_file.h"
#include "rinterface/module_functions.h"

namespace {

const char* KindName(platform::PathKind kind) {
    switch (kind) {
        case platform::PathKind::Missing:
            return "missing";
        case platform::PathKind::Regular:
            return "file";
        case platform::PathKind::SymbolicLink:
            return "link";
        case platform::PathKind::Directory:
            return "directory";
        case platform::PathKind::Other:
            break;
    }
    return "other";
}

// What a link leads to (Missing when it leads nowhere).
platform::PathKind KindBehindLink(const std::string& path) {
    std::error_code error;
    switch (std::filesystem::status(path, error).type()) {
        case std::filesystem::file_type::regular:
            return platform::PathKind::Regular;
        case std::filesystem::file_type::directory:
            return platform::PathKind::Directory;
        case std::filesystem::file_type::not_found:
        case std::filesystem::file_type::none:
            return platform::PathKind::Missing;
        default:
            return platform::PathKind::Other;
    }
}

}  // namespace

Rcpp::CharacterVector PathKindsForR(Rcpp::CharacterVector paths, bool followLinks) {
    Rcpp::CharacterVector kinds(paths.size());
    for (R_xlen_t i = 0; i < paths.size(); ++i) {
        const std::string path(paths[i]);
        platform::PathKind kind = platform::KindAt(path);
        if (followLinks && kind == platform::PathKind::SymbolicLink) kind = KindBehindLink(path);
        kinds[i] = KindName(kind);
    }
    return kinds;
}
