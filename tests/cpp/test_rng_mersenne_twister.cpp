// Known answers of the MT19937 generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "rng/mersenne_twister.h"

namespace {

// Each case seeds a new generator and compares the draw numbered drawNumber. The 10000th output
// for seed 5489 is the check value the C++ standard gives for std::mt19937; reaching it takes 16
// full blocks of 624 words, so it exercises the refill too.
TEST(MersenneTwisterTest, ReferenceOutputs) {
    struct Case {
        std::uint32_t seed;
        int drawNumber;  // 1 = first output
        std::uint32_t expected;
    };
    const Case cases[] = {
        {5489u, 1, 3499211612u},       {5489u, 10000, 4123659995u},  {0u, 1, 2357136044u},
        {0u, 2, 2546248239u},          {4294967295u, 1, 419326371u}, {4294967295u, 2, 479346978u},
        {1898587603u, 1, 2036994959u},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << test.seed << " draw " << test.drawNumber);
        MersenneTwister twister(test.seed);
        std::uint32_t value = 0;
        for (int i = 0; i < test.drawNumber; ++i) value = twister.genrand_int32();
        EXPECT_EQ(value, test.expected);
    }
}

TEST(MersenneTwisterTest, MatchesTheStandardLibraryEngineAcrossManyBlocks) {
    for (std::uint32_t seed : {0u, 1u, 5489u, 1468371936u, 4294967295u}) {
        SCOPED_TRACE(seed);
        MersenneTwister twister(seed);
        std::mt19937 standard(seed);
        // 5000 draws cover eight whole blocks (4992 words) and eight words of a ninth. ASSERT
        // stops at the first mismatch, since later draws would differ as well.
        for (int i = 0; i < 5000; ++i) ASSERT_EQ(twister.genrand_int32(), standard()) << i;
    }
}

TEST(MersenneTwisterTest, Int31DropsTheLowestBit) {
    MersenneTwister twister(5489u);
    // 3499211612, the first raw output of seed 5489, shifted right by one is 1749605806.
    EXPECT_EQ(twister.genrand_int31(), 1749605806);
    EXPECT_EQ(twister.genrand_int31(), 290934651);
}

TEST(MersenneTwisterTest, RealConversions) {
    MersenneTwister twister(1898587603u);
    EXPECT_EQ(twister.genrand_real1(), 0.4742748475340835);
    // A second generator is needed because the draw above used up the first output.
    MersenneTwister again(1898587603u);
    EXPECT_EQ(again.genrand_real2(), 2036994959.0 / 4294967296.0);

    EXPECT_EQ(MersenneTwister::ClosedUnit(4294967295u), 1.0);
    EXPECT_EQ(MersenneTwister::ClosedUnit(0u), 0.0);
    EXPECT_EQ(MersenneTwister::HalfOpenUnit(0u), 0.0);
    // The largest output must stay below 1 here, while ClosedUnit maps it to exactly 1.
    EXPECT_LT(MersenneTwister::HalfOpenUnit(4294967295u), 1.0);
}

TEST(MersenneTwisterTest, ReseedingRestartsTheSequence) {
    MersenneTwister twister(1551308340u);
    std::uint32_t first[1500];
    for (std::uint32_t& value : first) value = twister.genrand_int32();
    // 1500 draws stop 252 words into the third block, so reseeding has to reset the read position
    // as well as the state words.
    twister.init_genrand(1551308340u);
    for (int i = 0; i < 1500; ++i) ASSERT_EQ(twister.genrand_int32(), first[i]) << i;
}

}  // namespace
