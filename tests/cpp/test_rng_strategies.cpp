// The RngStream and Mersenne Twister strategies: stream layout, resets,
// substream advances, fingerprints and seed texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "rng/mersenne_twister.h"
#include "rng/mersenne_twister_rng.h"
#include "rng/rng_stream.h"
#include "rng/rng_stream_rng.h"
#include "stream_draw.h"

namespace {

using Fingerprint = std::vector<double>;

// States of substreams 0 to 5 of the seed 12345 x 6.
const double kSubstreams[6][6] = {
    {12345, 12345, 12345, 12345, 12345, 12345},
    {870504860, 2641697727, 884013853, 339352413, 2374306706, 3651603887},
    {460387934, 1532391390, 877287553, 120103512, 2153115941, 335837774},
    {3775110060, 3208296044, 1257177538, 378684317, 2867112178, 2201306083},
    {1870130441, 490396226, 1081325149, 3685085721, 2348042618, 1094489500},
    {934940479, 1950100692, 4183308048, 1834563867, 1457690863, 2911850358},
};

// An RngStream strategy's fingerprint holds six state words per stream, stream after stream, so
// stream 2 is entries 12 to 17. There is no bounds check: the fingerprint must hold at least 6 *
// stream + 6 values.
Fingerprint Part(const Fingerprint& fingerprint, int stream) {
    return Fingerprint(fingerprint.begin() + 6 * stream, fingerprint.begin() + 6 * stream + 6);
}

// Valid for substreams 0 to 5 only, the rows of the table. The words are doubles, as in a
// fingerprint, and a double holds any 32-bit integer exactly, so comparing with EXPECT_EQ is
// sound.
Fingerprint SubstreamState(int substream) {
    return Fingerprint(kSubstreams[substream], kSubstreams[substream] + 6);
}

TEST(RngStreamRNGTest, DefaultFingerprintIsSubstreamsZeroToThree) {
    RngStreamRNG strategy;
    strategy.initialize();
    const Fingerprint fingerprint = strategy.getRNGStateFingerprint();
    ASSERT_EQ(fingerprint.size(), 24u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Part(fingerprint, k), SubstreamState(k)) << k;
    EXPECT_EQ(strategy.getRNGStateFingerprint(), fingerprint);  // taking it changes nothing
    // Still the first draw of substream 0, although two fingerprints were taken before it.
    EXPECT_EQ(strategy.getInitiationRand(), 0.12701112204657714);
}

TEST(RngStreamRNGTest, IncrementMovesEveryStreamFourSubstreamsOn) {
    RngStreamRNG strategy;
    strategy.initialize();
    strategy.getInitiationRand();  // draws within the substream do not matter
    strategy.incrementSubstreams();
    const Fingerprint fingerprint = strategy.getRNGStateFingerprint();
    // Streams 0 and 1 move from substreams 0 and 1 to 4 and 5. Streams 2 and 3 would be at 6 and
    // 7, past the end of the table, so the loop below checks them against a reference stream.
    EXPECT_EQ(Part(fingerprint, kInitiationStream), SubstreamState(4));
    EXPECT_EQ(Part(fingerprint, kCessationStream), SubstreamState(5));

    // After j calls stream k sits at substream 4j + k.
    const std::uint32_t seed[6] = {1, 2, 3, 4, 5, 6};
    RngStreamRNG seeded;
    seeded.initialize(seed);
    for (int j = 1; j <= 3; ++j) {
        seeded.incrementSubstreams();
        const Fingerprint advanced = seeded.getRNGStateFingerprint();
        for (int k = 0; k < 4; ++k) {
            RngStream reference;
            // SetSeed replaces the start that the constructor took from the package seed, so the
            // reference depends on `seed` alone.
            reference.SetSeed(seed);
            // For j = 2 and k = 3 this takes 11 single steps from the seed.
            for (int i = 0; i < 4 * j + k; ++i) reference.ResetNextSubstream();
            std::uint32_t state[6];
            reference.GetState(state);
            EXPECT_EQ(Part(advanced, k), Fingerprint(state, state + 6)) << j << "," << k;
        }
    }
}

// Positioning a segment by a jump must land exactly where the step-by-step
// advance lands, for any seed and any count, mid-substream draws included.
TEST(RngStreamRNGTest, AdvanceEqualsRepeatedIncrementsAndSeedAdvance) {
    // A fixed generator seed, so each run of the test tries the same six-word seeds.
    std::mt19937 random(20261216);
    const std::uint32_t m1 = 4294967087u, m2 = 4294944443u;
    const std::uint64_t counts[] = {0, 1, 2, 3, 7, 64, 255, 1000};
    for (std::uint64_t calls : counts) {
        std::uint32_t seed[6];
        // RngStream needs the first three seed words below m1 and the last three below m2; the
        // remainder keeps each word in its range.
        for (int i = 0; i < 6; ++i) seed[i] = random() % (i < 3 ? m1 : m2);
        RngStreamRNG stepped, jumped;
        stepped.initialize(seed);
        jumped.initialize(seed);
        // One draw takes the mortality stream off the start of its substream. With calls above 0,
        // both ways of advancing must drop that draw; with calls = 0 it must stay.
        stepped.getMortalityRand();
        jumped.getMortalityRand();
        for (std::uint64_t j = 0; j < calls; ++j) stepped.incrementSubstreams();
        jumped.advanceSubstreams(calls);
        // The seed check below is skipped here too: a strategy fresh on the seed would lack the
        // mortality draw made above.
        if (calls == 0) {  // nothing moves, not even back to the substream start
            EXPECT_EQ(jumped.getRNGStateFingerprint(), stepped.getRNGStateFingerprint());
            continue;
        }
        EXPECT_EQ(jumped.getRNGStateFingerprint(), stepped.getRNGStateFingerprint()) << calls;

        // The advanced seed alone must carry the position: a new strategy on it starts its four
        // streams at substreams 4 * calls to 4 * calls + 3, where the stepped one stands.
        std::uint32_t advanced[6];
        AdvanceRngStreamSeed(seed, calls, advanced);
        RngStreamRNG fresh;
        fresh.initialize(advanced);
        EXPECT_EQ(fresh.getRNGStateFingerprint(), stepped.getRNGStateFingerprint()) << calls;
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(fresh.getIndividualRand(), stepped.getIndividualRand());
    }
    // A very large count agrees with two half jumps.
    std::uint32_t once[6], half[6], twice[6];
    // Far too many calls to step through one by one, so the jump is checked against itself: 2^39
    // calls and then 2^39 more must land where 2^40 do.
    AdvanceRngStreamSeed(kDefaultRngStreamSeed, std::uint64_t(1) << 40, once);
    AdvanceRngStreamSeed(kDefaultRngStreamSeed, std::uint64_t(1) << 39, half);
    AdvanceRngStreamSeed(half, std::uint64_t(1) << 39, twice);
    EXPECT_TRUE(std::equal(once, once + 6, twice));
}

TEST(RngStreamRNGTest, PackageSeedNeverInfluencesTheNumbers) {
    const std::uint32_t other[6] = {1, 2, 3, 4, 5, 6};
    // The package seed is shared by the whole process and stays changed after this test, so tests
    // that depend on it must set it themselves.
    RngStream::SetPackageSeed(other);
    RngStreamRNG strategy;
    strategy.initialize();
    EXPECT_EQ(Part(strategy.getRNGStateFingerprint(), 0), SubstreamState(0));
    EXPECT_EQ(strategy.getInitiationRand(), 0.12701112204657714);
}

TEST(RngStreamRNGTest, DrawsMoveOnlyTheirOwnStream) {
    for (int drawn = 0; drawn < 4; ++drawn) {
        RngStreamRNG strategy;
        strategy.initialize();
        const Fingerprint before = strategy.getRNGStateFingerprint();
        // Draw picks the stream by its number, so each pass moves one stream by five draws and the
        // other three must keep all six state words.
        for (int i = 0; i < 5; ++i) Draw(strategy, drawn);
        const Fingerprint after = strategy.getRNGStateFingerprint();
        for (int k = 0; k < 4; ++k) {
            if (k == drawn)
                EXPECT_NE(Part(after, k), Part(before, k));
            else
                EXPECT_EQ(Part(after, k), Part(before, k)) << "drawn " << drawn << " part " << k;
        }
    }
}

TEST(RngStreamRNGTest, ResetRepeatsTheCurrentSubstreams) {
    for (int increments = 0; increments < 3; ++increments) {
        SCOPED_TRACE(increments);
        RngStreamRNG strategy;
        strategy.initialize();
        for (int i = 0; i < increments; ++i) strategy.incrementSubstreams();
        std::vector<double> first[4], again[4];
        for (int round = 0; round < 20; ++round)
            for (int k = 0; k < 4; ++k) first[k].push_back(Draw(strategy, k));
        // Reset goes back to the start of the substreams the strategy is on now, not to the seed.
        // After one increment that is substreams 4 to 7; a reset to the seed would repeat the
        // draws only when `increments` is 0.
        strategy.resetStrategy();
        for (int round = 0; round < 20; ++round)
            for (int k = 0; k < 4; ++k) again[k].push_back(Draw(strategy, k));
        for (int k = 0; k < 4; ++k) EXPECT_EQ(again[k], first[k]) << k;
    }
}

TEST(RngStreamRNGTest, InitializeAgainStartsAfresh) {
    RngStreamRNG strategy;
    strategy.initialize();
    strategy.incrementSubstreams();
    strategy.getMortalityRand();
    // Both the increment and the mortality draw must be forgotten: the streams are back at
    // substreams 0 to 3, not 4 to 7.
    strategy.initialize();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Part(strategy.getRNGStateFingerprint(), k), SubstreamState(k));
}

TEST(RngStreamRNGTest, ConcurrentInitializationsEachTakeOnePackageSeedStream) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 100;
    const std::uint32_t packageSeed[6] = {12345, 12345, 12345, 12345, 12345, 12345};

    RngStream::SetPackageSeed(packageSeed);
    // Each RngStream constructed takes the next stream of the package seed. After these 400, the
    // one below gets the 401st, which is the expected state after the threads' 400 strategies.
    for (int i = 0; i < kThreads * kPerThread; ++i) RngStream skipped;
    std::uint32_t expected[6];
    RngStream().GetState(expected);

    // Back to the first stream, so that the threads start where the count above did.
    RngStream::SetPackageSeed(packageSeed);
    std::atomic<int> ready{0};
    std::vector<Fingerprint> fingerprints(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Spin until all threads have arrived, so that their initializations overlap instead
            // of running one after another.
            while (ready.load() < kThreads) {
            }
            for (int i = 0; i < kPerThread; ++i) {
                RngStreamRNG strategy;
                strategy.initialize();
                // Each thread writes only its own element, and the vector is not resized, so no
                // lock is needed. The last strategy's fingerprint is the one kept.
                fingerprints[t] = strategy.getRNGStateFingerprint();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    // If two threads had taken the same stream, the package seed would have moved fewer than 400
    // times and this state would be an earlier one.
    std::uint32_t actual[6];
    RngStream().GetState(actual);
    EXPECT_EQ(Fingerprint(actual, actual + 6), Fingerprint(expected, expected + 6));
    for (const Fingerprint& fingerprint : fingerprints)
        EXPECT_EQ(Part(fingerprint, 0), SubstreamState(0));
}

TEST(MersenneTwisterRNGTest, DefaultSeedsAndFingerprint) {
    MersenneTwisterRNG strategy;
    strategy.initialize();
    // genrand_real1 divides a 32-bit output by 2^32 - 1, so both 0 and 1 can occur: 2036994959 /
    // 4294967295 is about 0.4743.
    EXPECT_EQ(strategy.getInitiationRand(), 2036994959.0 * (1.0 / 4294967295.0));
    EXPECT_EQ(strategy.getInitiationRand(), 0.7110995202583958);

    // The fingerprint is made of draws, and `strategy` has already used two of its first stream,
    // so a new one is needed.
    MersenneTwisterRNG fresh;
    fresh.initialize();
    const Fingerprint fingerprint = fresh.getRNGStateFingerprint();
    // Three draws for each of four streams: entries 0 to 2 belong to stream 0, and entry 3 is the
    // first draw of stream 1.
    ASSERT_EQ(fingerprint.size(), 12u);
    EXPECT_EQ(fingerprint[0], 0.4742748475340835);
    EXPECT_EQ(fingerprint[1], 0.7110995202583958);
    EXPECT_EQ(fingerprint[2], 0.6849682206951473);
    EXPECT_EQ(fingerprint[3], 0.6629891713762165);
    for (int k = 0; k < 4; ++k) {
        MersenneTwister reference(kDefaultMersenneTwisterSeeds[k]);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(fingerprint[3 * k + i], reference.genrand_real1());
    }
    EXPECT_NE(fresh.getRNGStateFingerprint(), fingerprint);  // taking it consumes draws
}

TEST(MersenneTwisterRNGTest, ExplicitSeedsGoToTheStreamsInOrder) {
    MersenneTwisterRNG strategy;
    strategy.initialize(11u, 22u, 33u, 44u);
    const std::uint32_t seeds[4] = {11u, 22u, 33u, 44u};
    for (int round = 0; round < 3; ++round) {
        // Streams are drawn last to first, so the numbers must follow from each stream's seed and
        // not from the order of the calls.
        for (int k = 3; k >= 0; --k) {
            MersenneTwister reference(seeds[k]);
            // The reference starts again each time and skips the draws of earlier rounds: in round
            // 2 it drops two and compares the third.
            for (int i = 0; i < round; ++i) reference.genrand_real1();
            EXPECT_EQ(Draw(strategy, k), reference.genrand_real1()) << k;
        }
    }
}

TEST(MersenneTwisterRNGTest, ResetRestartsAndIncrementChangesNothing) {
    MersenneTwisterRNG strategy;
    strategy.initialize(7u, 8u, 9u, 10u);
    std::vector<double> first[4], again[4];
    // 700 draws exceed the 624 words of the Mersenne Twister's state, so each stream has refilled
    // its state before the reset, which must restore all of it.
    for (int round = 0; round < 700; ++round)
        for (int k = 0; k < 4; ++k) first[k].push_back(Draw(strategy, k));
    strategy.resetStrategy();
    // Called between the reset and the second pass, so any movement it caused would shift the
    // repeated draws.
    strategy.incrementSubstreams();
    for (int round = 0; round < 700; ++round)
        for (int k = 0; k < 4; ++k) again[k].push_back(Draw(strategy, k));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(again[k], first[k]) << k;
}

TEST(StrategyLifecycleTest, UseBeforeInitializeIsAClearError) {
    RngStreamRNG rngStream;
    EXPECT_THROW(rngStream.getInitiationRand(), std::logic_error);
    EXPECT_THROW(rngStream.incrementSubstreams(), std::logic_error);
    EXPECT_THROW(rngStream.getRNGStateFingerprint(), std::logic_error);
    MersenneTwisterRNG twister;
    EXPECT_THROW(twister.getIndividualRand(), std::logic_error);
    EXPECT_THROW(twister.resetStrategy(), std::logic_error);
}

TEST(RngStreamToStringTest, JoinsTheFirstValuesWithCommas) {
    // The last value is above the signed 32-bit range, so a conversion through a signed type would
    // show as -1 in the six-value case.
    const std::uint32_t values[6] = {12345, 12345, 12345, 12345, 12345, 4294967295u};
    struct Case {
        int count;
        const char* expected;
    };
    // The count says how many leading values are joined; zero or a negative count gives an empty
    // text, and no comma follows the last value.
    const Case cases[] = {{-1, ""},
                          {0, ""},
                          {1, "12345"},
                          {2, "12345,12345"},
                          {6, "12345,12345,12345,12345,12345,4294967295"}};
    for (const Case& test : cases) EXPECT_EQ(RngStreamToString(values, test.count), test.expected);
    EXPECT_EQ(RngStreamToString(kDefaultRngStreamSeed, 6), "12345,12345,12345,12345,12345,12345");
}

}  // namespace
