// RNG strategy selection, the two seed lists and the state fingerprint.
#include <Rcpp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/smoking_simulator.h"
#include "rinterface/core_boundary.h"
#include "rinterface/r_console.h"
#include "rinterface/vlm_interface.h"
#include "rng/mersenne_twister_rng.h"
#include "rng/rng_stream_rng.h"

namespace {

// 2^63 is a power of two and so exact as a double. The largest signed 64-bit integer, 2^63 - 1, is
// not, so the upper bound is tested as "less than 2^63".
constexpr double kTwoTo63 = 9223372036854775808.0;

constexpr char kAllZeroRngStreamSeed[] =
    "RngStream seed values must not all be zero (after truncation to unsigned 32-bit "
    "integers): the generator would then give the same number for every draw.";

// Low 32 bits of the value truncated toward zero; 0 when that does not fit a
// signed 64-bit integer (NA and NaN included).
std::uint32_t LowBitsOfTruncated(double value) {
    // The test is written as a negated range because NaN fails both comparisons and so lands here
    // too. Without it the cast below would be undefined for such values.
    if (!(value >= -kTwoTo63 && value < kTwoTo63)) return 0;
    const auto whole = static_cast<std::int64_t>(value);
    // Going through the unsigned 64-bit type makes negative values wrap in a defined way: -1.5
    // truncates to -1 and gives 4294967295, and 4294967297 gives 1.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole));
}

constexpr char kInvalidMersenneTwisterSeed[] =
    "Invalid MersenneTwister seed (must be finite and non-negative).";

// The four stored seeds converted, or false (the conversion refuses them):
// rounded half away from zero, then reduced to 32 bits like an RngStream value.
// Tested last to first: the value that stops the conversion is the last bad one.
bool ConvertMersenneTwisterSeeds(const std::vector<double>& values, std::uint32_t seeds[4]) {
    for (int i = 3; i >= 0; --i) {
        // On refusal the entries after the bad one have already been overwritten: with {1, -1, 3,
        // 4}, seeds[3] and seeds[2] are set and the first two are untouched. The array is
        // therefore meaningful only when the result is true.
        if (!std::isfinite(values[i]) || values[i] < 0) return false;
        // 2.5 becomes 3. 4294967295.5 rounds to 4294967296, whose low 32 bits are 0.
        seeds[i] = LowBitsOfTruncated(std::round(values[i]));
    }
    return true;
}

// Doubles hold each unsigned 32-bit value exactly, whereas R's signed integers end at 2147483647.
Rcpp::NumericVector AsNumeric(const std::uint32_t* values, int count) {
    Rcpp::NumericVector result(count);
    for (int i = 0; i < count; ++i) result[i] = values[i];
    return result;
}

}  // namespace

// An unknown name stops before anything is changed. Choosing RngStream leaves segments and threads
// alone, so the values lowered for MersenneTwister do not come back by themselves. Neither seed
// list is touched, so each strategy keeps its own.
void VLMInterface::set_rng_strategy(std::string value) {
    if (value == kMersenneTwisterStrategy) {
        // Only counts above 1 are lowered here, while the thread test below resets every value
        // other than 1, 0 included.
        if (number_of_segments > 1) {
            RaiseRMessage("Resetting number_of_segments to 1 for MersenneTwister RNG.");
            number_of_segments = 1;
        }
        if (num_threads != 1) {
            RaiseRMessage(
                "Resetting num_threads to 1 for MersenneTwister RNG (single-threaded only).");
            num_threads = 1;
        }
    } else if (value != kRngStreamStrategy) {
        Rcpp::stop("Invalid RNG strategy. Must be 'RngStream' or 'MersenneTwister'");
    }
    rng_strategy = std::move(value);
}

Rcpp::NumericVector VLMInterface::get_mt_seeds() const {
    return Rcpp::NumericVector(mt_seeds.begin(), mt_seeds.end());
}

// A wrong number of values stops before the list is cleared and keeps the old seeds. The sign is
// not tested here: a negative seed is stored, and runSeeds reports it as a refusal.
void VLMInterface::set_mt_seeds(Rcpp::NumericVector values) {
    if (values.size() != 4) {
        Rcpp::stop(
            "MersenneTwister requires exactly 4 seeds (one for each stream: initiation, "
            "cessation, life table, individual). Provided: " +
            std::to_string(values.size()));
    }
    // Elements before a refused one stay stored, so the defaults apply until a
    // complete set is given.
    mt_seeds.clear();
    // With {1, 2, NA, 4} the list ends up holding two values, and the methods that pick seeds test
    // for a size of exactly 4 before using it.
    for (double value : values) {
        if (!std::isfinite(value)) {
            Rcpp::stop("MersenneTwister seeds must be finite numeric values (no NA/NaN/Inf).");
        }
        mt_seeds.push_back(value);
    }
}

Rcpp::NumericVector VLMInterface::get_rngstream_seed() const {
    return AsNumeric(rngstream_seed.data(), static_cast<int>(rngstream_seed.size()));
}

// The new seed is built in a local and moved in last, so a refused vector leaves the stored seed
// as it was, unlike in set_mt_seeds.
void VLMInterface::set_rngstream_seed(Rcpp::NumericVector values) {
    if (values.size() != 6) {
        Rcpp::stop("RngStream requires a seed vector with exactly 6 elements) Provided: " +
                   std::to_string(values.size()));
    }
    std::vector<std::uint32_t> seed;
    // The zero test has to look at converted values: 0.5, 4294967296 and NA are not zero as given,
    // but each converts to 0.
    for (double value : values) seed.push_back(LowBitsOfTruncated(value));
    // From state zero the generator never moves: every draw would be the same number.
    if (std::all_of(seed.begin(), seed.end(), [](std::uint32_t value) { return value == 0; })) {
        Rcpp::stop(kAllZeroRngStreamSeed);
    }
    rngstream_seed = std::move(seed);
}

// Mersenne Twister seeds come back as they were given, before the rounding that runSeeds applies:
// a stored 2.5 is shown as 2.5 though a run uses 3. RngStream seeds were converted when stored, so
// they show what a run uses.
Rcpp::NumericVector VLMInterface::get_current_seeds() const {
    if (rng_strategy == kMersenneTwisterStrategy) {
        if (mt_seeds.size() == 4) return get_mt_seeds();
        return AsNumeric(kDefaultMersenneTwisterSeeds, 4);
    }
    if (rng_strategy == kRngStreamStrategy) {
        if (rngstream_seed.size() == 6) return get_rngstream_seed();
        return AsNumeric(kDefaultRngStreamSeed, 6);
    }
    Rcpp::stop("Invalid RNG strategy. Cannot retrieve seeds for strategy: " + rng_strategy);
}

// The defaults are stored through the setters as a complete set, not by emptying the list. Only
// the current strategy's list changes.
void VLMInterface::reset_seeds_to_defaults() {
    if (rng_strategy == kMersenneTwisterStrategy) {
        set_mt_seeds(AsNumeric(kDefaultMersenneTwisterSeeds, 4));
    } else if (rng_strategy == kRngStreamStrategy) {
        set_rngstream_seed(AsNumeric(kDefaultRngStreamSeed, 6));
    } else {
        Rcpp::stop("Invalid RNG strategy. Cannot reset seeds for strategy: " + rng_strategy);
    }
}

// Problems are returned as text in `refusal` instead of being thrown, so a caller must test it
// before using the seeds and can choose when to stop.
RunSeeds VLMInterface::runSeeds() const {
    RunSeeds seeds;
    if (rng_strategy == kMersenneTwisterStrategy) {
        seeds.mersenneTwister = true;
        // The defaults go in first, so an absent or partial list needs no branch of its own.
        std::copy(kDefaultMersenneTwisterSeeds, kDefaultMersenneTwisterSeeds + 4, seeds.mersenne);
        // The size test must stay on the left: the conversion starts by reading the fourth value.
        if (mt_seeds.size() == 4 && !ConvertMersenneTwisterSeeds(mt_seeds, seeds.mersenne)) {
            seeds.refusal = kInvalidMersenneTwisterSeed;
        }
    } else if (rng_strategy == kRngStreamStrategy) {
        const std::uint32_t* seed =
            rngstream_seed.size() == 6 ? rngstream_seed.data() : kDefaultRngStreamSeed;
        std::copy(seed, seed + 6, seeds.rngStream);
    } else {
        seeds.refusal = "Invalid RNG strategy or strategy not yet implemented";
    }
    return seeds;
}

// The simulator is loaded before the seeds are looked at, so a missing table file is reported
// ahead of a bad seed. The fingerprint leaves the boundary as a plain vector, and the R vector is
// made only after the simulator is gone.
Rcpp::NumericVector VLMInterface::get_rng_state_fingerprint() const {
    const std::vector<double> fingerprint = AtCoreBoundary([this] {
        std::unique_ptr<Smoking_Simulator> simulator = loadSimulator();
        const RunSeeds seeds = runSeeds();
        if (rng_strategy == kMersenneTwisterStrategy) {
            if (!seeds.refusal.empty()) Rcpp::stop(seeds.refusal);
            auto strategy = std::make_unique<MersenneTwisterRNG>();
            strategy->initialize(seeds.mersenne[0], seeds.mersenne[1], seeds.mersenne[2],
                                 seeds.mersenne[3]);
            // After release() nothing here deletes the strategy; it is left to the simulator.
            simulator->setRNGStrategy(strategy.release());
        } else if (rng_strategy == kRngStreamStrategy) {
            // The fingerprint is the seed's own state: no buffering, no substream step.
            auto strategy = std::make_unique<RngStreamRNG>();
            strategy->initialize(seeds.rngStream);
            simulator->setRNGStrategy(strategy.release());
        } else {
            Rcpp::stop("Invalid RNG strategy. Cannot get fingerprint for strategy: " +
                       rng_strategy);
        }
        return simulator->gpRNG->getRNGStateFingerprint();
    });
    return Rcpp::NumericVector(fingerprint.begin(), fingerprint.end());
}
