// The buffered strategy hands out exactly the wrapped strategy's numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "rng/buffered_rng_stream_rng.h"
#include "rng/rng_stream_rng.h"
#include "rng/uniform_reader.h"
#include "stream_draw.h"

namespace {

using Fingerprint = std::vector<double>;

// All six values lie below both MRG32k3a moduli, so these tests start from reduced states, and one
// fixed seed lets separately built strategies be compared value for value.
const std::uint32_t kSeed[6] = {2718281828u, 3141592653u, 1414213562u,
                                1732050807u, 2236067977u, 1618033988u};

// The fingerprint holds six values for each stream in stream order, so stream 3 is entries 18 to
// 23. The caller must pass a fingerprint that long, as nothing is checked here.
Fingerprint Part(const Fingerprint& fingerprint, int stream) {
    return Fingerprint(fingerprint.begin() + 6 * stream, fingerprint.begin() + 6 * stream + 6);
}

// Each call builds an independent strategy at the same starting state. Callers either keep the
// pointer or release() it into a buffer constructed with true, which then owns it.
std::unique_ptr<RngStreamRNG> Seeded(const std::uint32_t seed[6]) {
    auto strategy = std::make_unique<RngStreamRNG>();
    strategy->initialize(seed);
    return strategy;
}

// The fingerprint part of `stream` after `draws` unbuffered draws on it.
Fingerprint PartAfter(int stream, int draws) {
    auto plain = Seeded(kSeed);
    for (int i = 0; i < draws; ++i) Draw(*plain, stream);
    return Part(plain->getRNGStateFingerprint(), stream);
}

TEST(BufferedRngStreamRNGTest, SameNumbersAsUnbufferedUnderRandomInterleavings) {
    struct Case {
        std::uint64_t blockSize;
        int increments;
        int draws;
    };
    // Block size 1 refills on every draw, while 60000 draws over four streams give each about
    // 15000, enough to run past a first block of 10000.
    const Case cases[] = {
        {1, 0, 2000}, {3, 1, 2000}, {7, 2, 5000}, {64, 0, 5000}, {10000, 1, 60000}};
    // The fixed generator seed makes the interleavings repeat from run to run, so a failing draw
    // number can be reproduced.
    std::mt19937 choose(977);
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message()
                     << "block " << test.blockSize << ", " << test.increments << " increments");
        auto plain = Seeded(kSeed);
        BufferedRngStreamRNG buffered(Seeded(kSeed).release(), test.blockSize, true);
        // Both strategies move on before any draw, while the blocks are still empty.
        for (int i = 0; i < test.increments; ++i) {
            plain->incrementSubstreams();
            buffered.incrementSubstreams();
        }
        // Runs of one stream alternate with single draws, so blocks run out
        // at every kind of position.
        for (int i = 0; i < test.draws;) {
            const int stream = static_cast<int>(choose() % 4);
            // A run length of 0 is possible; the inner loop then leaves i alone and the outer loop
            // picks another stream.
            const int run = (choose() % 8 == 0) ? static_cast<int>(choose() % 50) : 1;
            for (int r = 0; r < run && i < test.draws; ++r, ++i) {
                ASSERT_EQ(Draw(buffered, stream), Draw(*plain, stream))
                    << "draw " << i << " on stream " << stream;
            }
        }
    }
}

// A reader's skips past the values at hand take the same values as draws,
// through as many refills as they span.
TEST(BufferedRngStreamRNGTest, ReaderSkipsTakeWhatDrawsWouldAcrossRefills) {
    for (const std::uint64_t blockSize : {1u, 7u, 10000u}) {
        SCOPED_TRACE(blockSize);
        auto plain = Seeded(kSeed);
        BufferedRngStreamRNG buffered(Seeded(kSeed).release(), blockSize, true);
        // Each pass consumes skip + 2 values. With blocks of 7, the first pass uses 5 and leaves
        // 2, so the skip of 20 takes those 2 and then 18 more as 7 + 7 + 4, spanning three
        // refills.
        for (const int skip : {3, 20, 9999, 10001, 1}) {
            for (int i = 0; i < skip; ++i) plain->getCessationRand();
            {
                UniformReader reader(buffered, kCessationStream);
                reader.Skip(skip);
                ASSERT_EQ(reader.Next(), plain->getCessationRand()) << skip;
            }
            // The reader's scope has ended here, so a direct draw must carry on right after the
            // last value the reader took.
            ASSERT_EQ(buffered.getCessationRand(), plain->getCessationRand()) << skip;
        }
    }
}

TEST(BufferedRngStreamRNGTest, FingerprintShowsTheStateAfterTheLastRefill) {
    auto wrapped = Seeded(kSeed);
    BufferedRngStreamRNG buffered(wrapped.get(), 10000, false);
    const Fingerprint start = wrapped->getRNGStateFingerprint();
    // Construction alone draws nothing from the wrapped strategy.
    EXPECT_EQ(buffered.getRNGStateFingerprint(), start);

    // One draw fills a whole block, moving the wrapped initiation stream by 10000 while the other
    // three stay put.
    buffered.getInitiationRand();
    Fingerprint now = buffered.getRNGStateFingerprint();
    EXPECT_EQ(Part(now, kInitiationStream), PartAfter(kInitiationStream, 10000));
    for (int k = 1; k < 4; ++k) EXPECT_EQ(Part(now, k), Part(start, k)) << k;

    // Exactly one block is used up. The refill waits for the next request, so the state stands at
    // 10000 draws and not at 20000.
    for (int i = 0; i < 10000; ++i) buffered.getCessationRand();
    EXPECT_EQ(Part(buffered.getRNGStateFingerprint(), kCessationStream),
              PartAfter(kCessationStream, 10000));
    buffered.getCessationRand();  // the 10001st refills the cessation block only
    now = buffered.getRNGStateFingerprint();
    EXPECT_EQ(Part(now, kCessationStream), PartAfter(kCessationStream, 20000));
    EXPECT_EQ(Part(now, kInitiationStream), PartAfter(kInitiationStream, 10000));
    EXPECT_EQ(Part(now, kMortalityStream), Part(start, kMortalityStream));
    EXPECT_EQ(Part(now, kIndividualStream), Part(start, kIndividualStream));
}

TEST(BufferedRngStreamRNGTest, IncrementBeforeTheFirstDrawRefillsFromTheNewSubstreams) {
    auto wrapped = Seeded(kSeed);
    BufferedRngStreamRNG buffered(wrapped.get(), 10000, false);
    buffered.incrementSubstreams();
    buffered.incrementSubstreams();
    auto reference = Seeded(kSeed);
    reference->incrementSubstreams();
    reference->incrementSubstreams();
    // Equal fingerprints before any draw show that the increments reached the wrapped strategy at
    // once.
    EXPECT_EQ(buffered.getRNGStateFingerprint(), reference->getRNGStateFingerprint());
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Draw(buffered, k), Draw(*reference, k)) << k;
}

TEST(BufferedRngStreamRNGTest, ResetServesBufferedValuesFirst) {
    BufferedRngStreamRNG buffered(Seeded(kSeed).release(), 3, true);
    auto plain = Seeded(kSeed);
    const double u1 = plain->getMortalityRand();
    const double u2 = plain->getMortalityRand();
    const double u3 = plain->getMortalityRand();
    EXPECT_EQ(buffered.getMortalityRand(), u1);
    EXPECT_EQ(buffered.getMortalityRand(), u2);
    // The reset rewinds the wrapped stream but keeps the block, where u3 is the one value left of
    // three.
    buffered.resetStrategy();
    EXPECT_EQ(buffered.getMortalityRand(), u3);  // still in the block
    EXPECT_EQ(buffered.getMortalityRand(), u1);  // refilled from the substream start
    EXPECT_EQ(buffered.getMortalityRand(), u2);
}

TEST(BufferedRngStreamRNGTest, InitializeRestartsFromTheDefaultSeedWithEmptyBlocks) {
    BufferedRngStreamRNG buffered(Seeded(kSeed).release(), 5, true);
    // One draw per stream leaves four unused values in each block of 5, which initialize() must
    // drop, unlike resetStrategy().
    for (int k = 0; k < 4; ++k) Draw(buffered, k);
    buffered.initialize();
    RngStreamRNG reference;
    reference.initialize();
    // The states are compared before drawing because refills run ahead: after 12 draws the
    // buffered streams stand at 15 and the reference at 12.
    EXPECT_EQ(buffered.getRNGStateFingerprint(), reference.getRNGStateFingerprint());
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(Draw(buffered, k), Draw(reference, k));
}

TEST(BufferedRngStreamRNGTest, UnownedWrappedStrategyOutlivesTheBuffer) {
    auto wrapped = Seeded(kSeed);
    {
        BufferedRngStreamRNG buffered(wrapped.get(), 4, false);
        buffered.getIndividualRand();
    }
    // The single draw took a block of 4, and the three unused values go with the buffer. The
    // wrapped strategy therefore continues at its fifth value.
    EXPECT_EQ(Part(wrapped->getRNGStateFingerprint(), kIndividualStream),
              PartAfter(kIndividualStream, 4));
    EXPECT_EQ(wrapped->getIndividualRand(), [] {
        auto plain = Seeded(kSeed);
        for (int i = 0; i < 4; ++i) plain->getIndividualRand();
        return plain->getIndividualRand();
    }());
}

TEST(BufferedRngStreamRNGTest, InvalidConstructionIsRefused) {
    auto wrapped = Seeded(kSeed);
    // Passing false matters here: a failed construction must leave the wrapped strategy alive,
    // since the next check uses it again and the unique_ptr still deletes it.
    EXPECT_THROW(BufferedRngStreamRNG(wrapped.get(), 0, false), std::invalid_argument);
    EXPECT_THROW(BufferedRngStreamRNG(wrapped.get(), UINT64_MAX, false), std::invalid_argument);
    EXPECT_THROW(BufferedRngStreamRNG(nullptr, 10, false), std::invalid_argument);
    RngStreamRNG uninitialised;
    // std::invalid_argument derives from std::logic_error, so this check would accept either type.
    EXPECT_THROW(BufferedRngStreamRNG(&uninitialised, 10, false), std::logic_error);
    // An owned strategy is released when construction fails (checked by the
    // leak sanitizer builds).
    EXPECT_THROW(BufferedRngStreamRNG(Seeded(kSeed).release(), 0, true), std::invalid_argument);
}

}  // namespace
