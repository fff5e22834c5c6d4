// Shared set-up of the libFuzzer targets: a private scratch folder, the fuzz input
// written there as a file (every entry point reads files), the fixture tables, a
// silent console and a small table-size limit, so that a few bytes cannot declare
// a gigabyte table and every input runs quickly.
#ifndef VELMORA_TESTS_FUZZ_SUPPORT_H
#define VELMORA_TESTS_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/table_file.h"
#include "platform/console.h"

namespace fuzz {

// Cells a fuzzed table may have: far above what the fixtures need (the tiny
// mortality table has about 10^5), far below what slows a run down.
constexpr long long kFuzzMaxTableCells = 1LL << 20;

inline std::string Fixture(const std::string& relative) {
    return std::string(VELMORA_FIXTURES_DIR) + "/" + relative;
}

// The folder of this process, created on first use and removed at exit.
inline const std::filesystem::path& Scratch() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("velmora fuzz: cannot create a scratch folder");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Scratch(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Writes the input byte for byte into `name` in the scratch folder; returns its path.
inline std::string WriteInput(const std::uint8_t* data, std::size_t size, const char* name) {
    const std::string path = (Scratch() / name).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror("velmora fuzz: cannot write the input file");
        std::abort();
    }
    return path;
}

inline void Discard(platform::Stream, const char*, std::size_t) {}
inline void DiscardFlush(platform::Stream) {}
inline void DiscardWarning(const char*) {}

// Console output is dropped (it would only slow the run down) and the table-size
// limit is lowered.
inline void SetUp() {
    platform::InstallHooks({&Discard, &DiscardFlush, &DiscardWarning, false});
    table_io::SetMaxTableCells(kFuzzMaxTableCells);
    Scratch();
}

}  // namespace fuzz

#endif
