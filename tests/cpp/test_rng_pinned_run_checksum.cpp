// Pins the results of a large run on the default tables: a checksum of every
// person's three ages and cigarettes per day by age. Any change in any draw, in
// the order of draws or in the arithmetic that turns draws into results changes
// the checksum. The pinned values were taken from the first version; a faster
// generator or engine must reproduce them exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/smoking_simulator.h"
#include "rng/buffered_rng_stream_rng.h"
#include "rng/mersenne_twister_rng.h"
#include "rng/rng_stream_rng.h"

namespace {

const std::string kTables = std::string(VELMORA_FIXTURES_DIR) + "/../../inst/extdata/2018/";

// 64-bit FNV-1a over the values fed to it, each as 8 bytes, low byte first
// (the same checksum on any byte order).
class Checksum {
  public:
    void Add(std::uint64_t value) {
        for (int i = 0; i < 8; ++i, value >>= 8) {
            hash_ ^= value & 0xffu;
            hash_ *= 0x100000001b3ull;
        }
    }
    void Add(short value) { Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(value))); }
    void Add(double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Add(bits);
    }
    std::uint64_t Value() const { return hash_; }

  private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// The default tables, loaded once for all tests here.
VovazarEvizudadeSharedData* DefaultTables() {
    static VovazarEvizudadeSharedData* tables = Smoking_Simulator::CreateSharedData(
        (kTables + "smok/initiation.csv").c_str(), (kTables + "smok/cessation.csv").c_str(),
        (kTables + "mort/acm.csv").c_str(), (kTables + "smok/cpd.csv").c_str());
    return tables;
}

// Both sexes in cohorts across the tables' birth years; the run draws through
// many 10000-uniform blocks on every stream.
constexpr short kCohorts[] = {1890, 1910, 1935, 1950, 1965, 1980, 2000, 2030, 2090};
constexpr int kPersonsPerGroup = 1500;

// What a checksum covers: every result, or the three ages and then the next
// draws of each stream (so that a stream left elsewhere shows too).
enum class Covered { kEverything, kAgesAndNextDraws };

// `cpdUnused`: the run reads no cigarettes per day, as an R run without CPD
// texts does.
std::uint64_t RunChecksum(RNG_Strategy* strategy, Covered covered = Covered::kEverything,
                          bool cpdUnused = false) {
    Smoking_Simulator sim(DefaultTables(), 1, 0);
    sim.setRNGStrategy(strategy);
    sim.gbCpdByAgeUnused = cpdUnused;
    const bool agesOnly = covered == Covered::kAgesAndNextDraws;
    Checksum sum;
    for (short yob : kCohorts) {
        for (short sex = 0; sex < 2; ++sex) {
            for (int i = 0; i < kPersonsPerGroup; ++i) {
                sim.RunSimulationSingle(0, sex, yob, nullptr);
                sum.Add(sim.gwInitAge);
                sum.Add(sim.gwCessAge);
                sum.Add(sim.gwDeathAge);
                if (sim.gwInitAge == kNotApplicable || agesOnly) continue;
                const int years = sim.gwCessAge != kNotApplicable
                                      ? sim.gwCessAge + 1 - sim.gwInitAge
                                      : wSIM_CUTOFF_YEAR + 1 - yob - sim.gwInitAge;
                for (int j = 0; j < years && j < kCPDByAgeEntries; ++j) {
                    sum.Add(sim.gdCPDByAge[j]);
                }
                sum.Add(sim.gdAvgCPD);
            }
        }
    }
    for (int i = 0; agesOnly && i < 3; ++i) {
        sum.Add(strategy->getInitiationRand());
        sum.Add(strategy->getCessationRand());
        sum.Add(strategy->getMortalityRand());
        sum.Add(strategy->getIndividualRand());
    }
    return sum.Value();
}

// A strategy on `seed`, moved on as a run's segment `calls` is.
RngStreamRNG* SeededRngStream(const std::uint32_t seed[6], std::uint64_t calls) {
    auto* rng = new RngStreamRNG();
    rng->initialize(seed);
    rng->advanceSubstreams(calls);
    return rng;
}

const std::uint32_t kOtherSeed[6] = {4000000000u, 1u, 77u, 4294944442u, 3u, 123456789u};

constexpr std::uint64_t kDefaultSeedChecksum = 9823210607729740783ull;
constexpr std::uint64_t kOtherSeedChecksum = 12418272128702881907ull;
constexpr std::uint64_t kMersenneTwisterChecksum = 14916871864089067499ull;

TEST(PinnedRunChecksumTest, RngStreamRunsOnTheDefaultTablesKeepTheirResults) {
    struct Case {
        const char* name;
        const std::uint32_t* seed;
        std::uint64_t substreamCalls;
        std::uint64_t blockSize;  // 0: unbuffered
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"default seed, buffered as the runs are", kDefaultRngStreamSeed, 0, 10000,
         kDefaultSeedChecksum},
        {"default seed, unbuffered", kDefaultRngStreamSeed, 0, 0, kDefaultSeedChecksum},
        {"default seed, odd block size", kDefaultRngStreamSeed, 0, 997, kDefaultSeedChecksum},
        {"other seed, third segment, buffered", kOtherSeed, 2, 10000, kOtherSeedChecksum},
        {"other seed, third segment, unbuffered", kOtherSeed, 2, 0, kOtherSeedChecksum},
    };
    for (const Case& test : cases) {
        RngStreamRNG* plain = SeededRngStream(test.seed, test.substreamCalls);
        RNG_Strategy* strategy = test.blockSize == 0
                                     ? static_cast<RNG_Strategy*>(plain)
                                     : new BufferedRngStreamRNG(plain, test.blockSize, true);
        EXPECT_EQ(RunChecksum(strategy), test.expected) << test.name;
    }
}

TEST(PinnedRunChecksumTest, MersenneTwisterRunOnTheDefaultTablesKeepsItsResults) {
    auto* strategy = new MersenneTwisterRNG();
    strategy->initialize();
    EXPECT_EQ(RunChecksum(strategy), kMersenneTwisterChecksum);
}

// A run that reads no cigarettes per day works them out only for the former
// smokers' risk of death, and takes every draw all the same: its ages and the
// streams after it are those of a run that works them all out.
TEST(PinnedRunChecksumTest, RunsWithoutCigarettesPerDayKeepTheAgesAndTheDraws) {
    using Make = RNG_Strategy* (*)();
    const struct {
        const char* name;
        Make make;
    } cases[] = {
        {"buffered",
         []() -> RNG_Strategy* {
             return new BufferedRngStreamRNG(SeededRngStream(kOtherSeed, 1), 10000, true);
         }},
        {"unbuffered", []() -> RNG_Strategy* { return SeededRngStream(kOtherSeed, 1); }},
        {"Mersenne Twister",
         []() -> RNG_Strategy* {
             auto* mt = new MersenneTwisterRNG();
             mt->initialize();
             return mt;
         }},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(RunChecksum(test.make(), Covered::kAgesAndNextDraws, true),
                  RunChecksum(test.make(), Covered::kAgesAndNextDraws, false))
            << test.name;
    }
}

}  // namespace
