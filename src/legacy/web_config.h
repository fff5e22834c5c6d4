// Reading of the legacy key=value configuration file into its raw settings.
#ifndef VELMORA_LEGACY_WEB_CONFIG_H
#define VELMORA_LEGACY_WEB_CONFIG_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "rng/rng_stream_rng.h"

struct WebConfigValue {
    bool present = false;
    std::string text;

    const char* c_str() const { return present ? text.c_str() : nullptr; }
};

struct WebConfig {
    WebConfig() { std::copy(kDefaultRngStreamSeed, kDefaultRngStreamSeed + 6, rngStreamSeeds); }

    WebConfigValue seedInit, seedCess, seedMort, seedMisc;
    WebConfigValue sex, race, yob, repeat;
    WebConfigValue initProb, cessProb, mortProb, cpdData;
    WebConfigValue outputFile, errorFile, rngStrategy, rngStreamSeed, cessationYear;
    bool vectorMode = false;
    std::uint32_t rngStreamSeeds[6];  // the default seed until RNGSTREAM_SEED is read
    int numSegments = -1;             // -1: automatic
    bool segmentsExplicit = false;
    int numThreads = -1;  // -1: automatic
    // Lines the reader could not take whole, as messages for the error file.
    std::vector<std::string> problems;
};

// Reads every line of `file` into `config`. Keys are matched case-insensitively;
// later lines override earlier ones. A NOTAGS line sets gWithHoldTags (which
// every configuration run first resets).
void ReadWebConfig(FILE* file, const char* path, WebConfig& config);

#endif
