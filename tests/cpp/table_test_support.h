// Helpers of the table loader tests: fixture paths, scratch files, console capture
// and a way to look at the SimException a call throws.
#ifndef VELMORA_TESTS_TABLE_TEST_SUPPORT_H
#define VELMORA_TESTS_TABLE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/smoking_simulator.h"
#include "platform/console.h"
#include "scratch_root.h"

namespace table_test {

inline std::string Fixture(const std::string& relative) {
    return std::string(VELMORA_FIXTURES_DIR) + "/" + relative;
}

// The four tables of a fixture folder, in the default layout of the package.
struct TableSet {
    std::string init, cess, cpd, mort;
};

inline TableSet FixtureSet(const std::string& folder) {
    std::string base = Fixture(folder);
    return {base + "/smok/initiation.csv", base + "/smok/cessation.csv", base + "/smok/cpd.csv",
            base + "/mort/acm.csv"};
}

inline TableSet LegacySet() {
    std::string base = Fixture("tiny_legacy");
    return {base + "/smok/initiation.txt", base + "/smok/cessation.txt", base + "/smok/cpd.txt",
            base + "/mort/acm.txt"};
}

// A folder of scratch files, named after the test inside the process's own
// scratch folder, removed with everything in it at the end of a test.
class ScratchDir {
  public:
    ScratchDir() {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path_ = test_support::ScratchRoot::Path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    // Writes `content` byte for byte into `name` and returns its path.
    std::string Write(const std::string& name, const std::string& content) const {
        std::string file = Path(name);
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Captures what the core prints and warns while it lives.
class ConsoleCapture {
  public:
    ConsoleCapture() {
        Out().clear();
        Err().clear();
        Warnings().clear();
        platform::InstallHooks({&Capture, &Ignore, &Warn, false});
    }
    ~ConsoleCapture() { platform::ResetHooks(); }

    static std::string& Out() {
        static std::string text;
        return text;
    }
    static std::string& Err() {
        static std::string text;
        return text;
    }
    static std::string& Warnings() {
        static std::string text;
        return text;
    }

  private:
    static void Capture(platform::Stream stream, const char* text, std::size_t length) {
        (stream == platform::Stream::Out ? Out() : Err()).append(text, length);
    }
    static void Ignore(platform::Stream) {}
    static void Warn(const char* text) { Warnings() += std::string(text) + "\n"; }
};

// What a call threw, if it threw a SimException.
struct Thrown {
    bool thrown = false;
    std::string message;
    std::string callPath;
    eExceptType type = GENERAL_ERROR;
};

inline Thrown Catch(const std::function<void()>& call) {
    Thrown result;
    try {
        call();
    } catch (const SimException& e) {
        result.thrown = true;
        result.message = e.GetMessage();
        result.callPath = e.GetCallPath();
        result.type = e.GetType();
    }
    return result;
}

// A simulator in the empty state that owns what it loads. The engine has no
// default constructor: build one on an empty record, give the record back, and
// return to the empty state.
inline std::unique_ptr<Smoking_Simulator> EmptySimulator() {
    auto sim = std::make_unique<Smoking_Simulator>(new VovazarEvizudadeSharedData(), 1, 0);
    sim->Free();
    sim->Init();
    return sim;
}

// An empty simulator with the tiny initiation table loaded.
inline std::unique_ptr<Smoking_Simulator> WithTinyInitiation() {
    auto sim = EmptySimulator();
    sim->LoadProbabilityData(FixtureSet("tiny").init.c_str(), INITIATION_DATA);
    return sim;
}

}  // namespace table_test

#endif
