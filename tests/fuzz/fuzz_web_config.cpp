// Fuzz target: the configuration file of the legacy driver, read and settled by
// RunWebVersion and run on copies of the fixture tables. The run writes files
// named by its input, so it runs in the scratch folder and only when everything
// it writes stays there; a batch of many persons or segments is only read, to
// keep every input fast.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "engine/smoking_simulator.h"
#include "fuzz_support.h"
#include "legacy/run_web_version.h"
#include "legacy/web_config.h"

namespace {

namespace fs = std::filesystem;

constexpr long long kMaxPersons = 2000;
constexpr int kMaxSegments = 16;
constexpr const char* kInputName = "config.txt";
constexpr const char* kTablesFolder = "tables";

// A file the run writes: a plain name, so in the current (scratch) folder.
bool PlainName(const WebConfigValue& value) {
    return !value.present || value.text.find('/') == std::string::npos;
}

// A file the run reads: relative and without "..", so inside the scratch folder.
bool Inside(const WebConfigValue& value) {
    if (!value.present) return true;
    const bool absolute = !value.text.empty() && value.text[0] == '/';
    return !absolute && value.text.find("..") == std::string::npos;
}

std::vector<long long> Fields(const WebConfigValue& value) {
    std::vector<long long> fields;
    if (!value.present) return fields;
    std::size_t pos = 0;
    const std::string& text = value.text;
    while (pos < text.size()) {
        std::size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        if (comma > pos) {
            const long long n = std::strtoll(text.substr(pos, comma - pos).c_str(), nullptr, 10);
            fields.push_back(std::clamp(n, 0LL, kMaxPersons + 1));
        }
        pos = comma + 1;
    }
    return fields;
}

// Persons the run would simulate, counted generously (past the limit it only
// matters that it is past).
long long Persons(const WebConfig& c) {
    std::size_t combinations = 1;
    for (const WebConfigValue* v : {&c.race, &c.sex, &c.yob, &c.repeat}) {
        combinations = std::max(combinations, Fields(*v).size());
    }
    const std::vector<long long> repeat = Fields(c.repeat);
    if (repeat.empty()) return static_cast<long long>(combinations);
    if (repeat.size() == 1) return static_cast<long long>(combinations) * repeat[0];
    long long total = 0;
    for (long long n : repeat) total += n;
    return total;
}

bool Runnable(const WebConfig& c) {
    for (const WebConfigValue* v : {&c.outputFile, &c.errorFile}) {
        if (!PlainName(*v)) return false;
    }
    for (const WebConfigValue* v : {&c.initProb, &c.cessProb, &c.mortProb, &c.cpdData}) {
        if (!Inside(*v)) return false;
    }
    return Persons(c) <= kMaxPersons && c.numSegments <= kMaxSegments;
}

// Removes what the last run wrote: everything but the tables.
void ClearScratch() {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzz::Scratch(), ignored)) {
        if (entry.path().filename() != kTablesFolder) fs::remove_all(entry.path(), ignored);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SetUp();
    // The fixture sets the seed files name: tables/tiny/..., tables/legacy_random/...
    fs::create_directories(fuzz::Scratch() / kTablesFolder);
    for (const char* set : {"tiny", "tiny_race", "tiny_legacy", "legacy_random"}) {
        fs::copy(fuzz::Fixture(set), fuzz::Scratch() / kTablesFolder / set,
                 fs::copy_options::recursive);
    }
    if (chdir(fuzz::Scratch().c_str()) != 0) {
        std::perror("velmora fuzz: cannot enter the scratch folder");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzz::WriteInput(data, size, kInputName);
    bool runnable = false;
    {
        std::FILE* file = std::fopen(input.c_str(), "r");
        WebConfig config;
        ReadWebConfig(file, kInputName, config);
        std::fclose(file);
        runnable = Runnable(config);
    }
    if (runnable) {
        try {
            RunWebVersion(kInputName);
        } catch (const std::runtime_error&) {
            // The configuration or the error file could not be opened, or files the run
            // writes were files it reads: a refusal before anything runs.
        }
    }
    // A NOTAGS line holds for the rest of the process; every input starts afresh.
    gWithHoldTags = false;
    ClearScratch();
    return 0;
}
