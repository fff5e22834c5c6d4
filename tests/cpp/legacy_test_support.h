// Shared helpers of the legacy-driver tests: temporary folders, whole-file
// reading and writing, console capture and fixture paths.
#ifndef VELMORA_TESTS_LEGACY_TEST_SUPPORT_H
#define VELMORA_TESTS_LEGACY_TEST_SUPPORT_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "scratch_root.h"

namespace legacy_test {

inline std::string FixtureDir(const std::string& name) {
    return std::string(VELMORA_FIXTURES_DIR) + "/" + name;
}

// Lines naming the four tables of a fixture folder, for a configuration file.
inline std::string TableLines(const std::string& fixture) {
    const std::string dir = FixtureDir(fixture);
    return "INIT_PROB=" + dir + "/smok/initiation.csv\nCESS_PROB=" + dir +
           "/smok/cessation.csv\nMORTALITY_PROB=" + dir + "/mort/acm.csv\nCPD_DATA=" + dir +
           "/smok/cpd.csv\n";
}

// The front end's table names in `folder`, filled from the random fixture.
inline void MakeFrontEndTables(const std::string& folder) {
    const std::string fixture = FixtureDir("legacy_random");
    std::filesystem::create_directories(folder);
    const auto copy = [&](const std::string& from, const std::string& to) {
        std::filesystem::copy_file(fixture + from, folder + "/" + to,
                                   std::filesystem::copy_options::overwrite_existing);
    };
    copy("/smok/initiation.csv", "initiation.csv");
    copy("/smok/cessation.csv", "cessation.csv");
    copy("/mort/acm.csv", "ocm-excl-lung-cancer.csv");
    copy("/smok/cpd.csv", "cpd.csv");
}

// A new folder inside the process's own scratch folder, removed with everything
// in it when the TempDir goes.
class TempDir {
  public:
    TempDir()
        : path_(test_support::MakeUniqueFolder(test_support::ScratchRoot::Path() /
                                               "vlm_legacy_XXXXXX")
                    .string()) {}
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// What runs leave in `folder` of their own: run folders ("vlm_run_" and six
// characters) and segment files, by name, sorted.
inline std::vector<std::string> RunLeftovers(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("vlm_run_", 0) == 0 || name.rfind("vlm_segment_", 0) == 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The one run folder in `folder` (empty when there is none).
inline std::string RunFolderIn(const std::string& folder) {
    for (const std::string& name : RunLeftovers(folder)) {
        if (name.rfind("vlm_run_", 0) == 0) return folder + "/" + name;
    }
    return std::string();
}

// Data lines (a digit first, fields separated by ";") of a result file, in order.
inline std::vector<std::string> DataLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] >= '0' && line[0] <= '9' &&
            line.find(';') != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

inline std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos;
         pos = text.find(part, pos + part.size())) {
        ++count;
    }
    return count;
}

// Captures the console output and error streams while alive.
class ConsoleCapture {
  public:
    ConsoleCapture() {
        Out().clear();
        Err().clear();
        platform::InstallHooks({&WriteHook, &FlushHook, &WarnHook, false});
    }
    ~ConsoleCapture() {
        platform::DrainPending();
        platform::ResetHooks();
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const std::string& out() const { return Out(); }
    const std::string& err() const { return Err(); }

  private:
    static std::string& Out() {
        static std::string text;
        return text;
    }
    static std::string& Err() {
        static std::string text;
        return text;
    }
    static void WriteHook(platform::Stream stream, const char* text, std::size_t length) {
        (stream == platform::Stream::Out ? Out() : Err()).append(text, length);
    }
    static void FlushHook(platform::Stream) {}
    static void WarnHook(const char*) {}
};

}  // namespace legacy_test

#endif
