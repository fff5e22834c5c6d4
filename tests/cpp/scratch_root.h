// The scratch folder of one test process: made with mkdtemp under the system's
// temporary folder the first time a test asks for it, and removed with
// everything in it when the process exits. Test processes that run at the same
// time (two build trees, two developers) never share a file.
#ifndef VELMORA_TESTS_SCRATCH_ROOT_H
#define VELMORA_TESTS_SCRATCH_ROOT_H

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace test_support {

// A new, empty folder made by mkdtemp from `pattern`, which ends in "XXXXXX".
inline std::filesystem::path MakeUniqueFolder(const std::filesystem::path& pattern) {
    const std::string text = pattern.string();
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(),
                                "Could not create the scratch folder " + text);
    }
    return std::filesystem::path(buffer.data());
}

class ScratchRoot {
  public:
    // This process's scratch folder.
    static const std::filesystem::path& Path() {
        static const ScratchRoot root;
        return root.path_;
    }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

  private:
    ScratchRoot()
        : path_(MakeUniqueFolder(std::filesystem::temp_directory_path() / "velmora_tests_XXXXXX")) {
    }
    ~ScratchRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    std::filesystem::path path_;
};

}  // namespace test_support

#endif
