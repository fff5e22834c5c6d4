// Known answers and jump arithmetic of the MRG32k3a stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "rng/mrg32k3a_arithmetic.h"
#include "rng/rng_stream.h"

namespace {

using State = std::array<std::uint32_t, 6>;
using namespace mrg32k3a;

// Starting state of the package for the fixture's tests. The literal State{12345, ...} in the
// expectations below is this same seed, so the two must change together.
const std::uint32_t kSeed12345[6] = {12345, 12345, 12345, 12345, 12345, 12345};

// GetState fills six words in place. Returning them as a std::array gives the tests == for
// comparing states and < for keeping them in a std::set, as the thread test does.
State StateOf(const RngStream& stream) {
    State state;
    stream.GetState(state.data());
    return state;
}

// The package seed is static, so every construction in the process moves it on. Setting it again
// before each test makes the first stream a test builds start at kSeed12345, whatever ran before
// and in whatever order.
class RngStreamTest : public ::testing::Test {
  protected:
    void SetUp() override { RngStream::SetPackageSeed(kSeed12345); }
};

TEST_F(RngStreamTest, FirstStreamStartsAtThePackageSeedWithTheReferenceOutputs) {
    RngStream stream;
    EXPECT_EQ(StateOf(stream), (State{12345, 12345, 12345, 12345, 12345, 12345}));
    // The doubles are compared exactly, not within a tolerance, because a change in the last bit
    // already means different arithmetic from the reference.
    EXPECT_EQ(stream.RandU01(), 0.12701112204657714);
    EXPECT_EQ(stream.RandU01(), 0.3185275653967945);
    EXPECT_EQ(stream.RandU01(), 0.3091860155832701);
}

TEST_F(RngStreamTest, EachConstructionTakesTheNextStreamAndCopiesTakeNone) {
    RngStream first("first");
    RngStream copy(first);
    EXPECT_EQ(StateOf(copy), StateOf(first));
    // The copy stands between the two constructions on purpose: had it taken a stream of its own,
    // this one would start at the third stream's state and not at the second's.
    RngStream second;
    EXPECT_EQ(StateOf(second),
              (State{3692455944u, 1366884236u, 2968912127u, 335948734u, 4161675175u, 475798818u}));
}

TEST_F(RngStreamTest, NextSubstreamFromTheDefaultSeed) {
    RngStream stream;
    stream.RandU01();  // where the state was before does not matter
    stream.ResetNextSubstream();
    const State substream1{870504860u, 2641697727u, 884013853u,
                           339352413u, 2374306706u, 3651603887u};
    EXPECT_EQ(StateOf(stream), substream1);
    stream.RandU01();
    stream.ResetStartSubstream();
    EXPECT_EQ(StateOf(stream), substream1);
    stream.ResetStartStream();
    EXPECT_EQ(StateOf(stream), (State{12345, 12345, 12345, 12345, 12345, 12345}));
    stream.ResetNextSubstream();
    EXPECT_EQ(StateOf(stream), substream1);  // the substream start went back too
}

TEST_F(RngStreamTest, ResetsRepeatTheSameNumbers) {
    RngStream stream;
    // Leaving the first substream makes the two resets lead to different places:
    // ResetStartSubstream must come back here, ResetStartStream to the start of the stream.
    stream.ResetNextSubstream();
    std::vector<double> first(50), again(50), fromStreamStart(50), restarted(50);
    for (double& u : first) u = stream.RandU01();
    stream.ResetStartSubstream();
    for (double& u : again) u = stream.RandU01();
    EXPECT_EQ(again, first);

    stream.ResetStartStream();
    for (double& u : fromStreamStart) u = stream.RandU01();
    // Going back to the package seed lets the next construction take the same first stream again,
    // so a fresh object gives the numbers that the reset stream has to repeat.
    RngStream::SetPackageSeed(kSeed12345);
    RngStream fresh;
    for (double& u : restarted) u = fresh.RandU01();
    EXPECT_EQ(fromStreamStart, restarted);
}

// An AdvanceState call and the draws or substream jumps that reach the same state.
struct AdvanceCase {
    // The step count is 2^e + c when e is positive and c alone when e is 0: {2, 3} means 4 + 3 = 7
    // draws, {0, 1} a single draw. Substreams lie 2^76 steps apart, so {76, 0} is one substream
    // jump and {77, 0} is two.
    std::int32_t e;
    std::int32_t c;
    int draws;          // plain steps that must reach the same state
    int nextSubstream;  // substream jumps that must reach the same state
};

TEST_F(RngStreamTest, AdvanceStateMatchesDrawsAndSubstreamJumps) {
    const AdvanceCase cases[] = {
        {0, 0, 0, 0}, {0, 1, 1, 0}, {0, 7, 7, 0}, {76, 0, 0, 1}, {77, 0, 0, 2}, {2, 3, 7, 0},
    };
    for (const AdvanceCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "e=" << test.e << " c=" << test.c);
        RngStream advanced;
        // A copy starts at the same state without taking a stream, so the advance and the plain
        // steps set out from one point.
        RngStream reference(advanced);
        advanced.AdvanceState(test.e, test.c);
        for (int i = 0; i < test.draws; ++i) reference.RandU01();
        for (int i = 0; i < test.nextSubstream; ++i) reference.ResetNextSubstream();
        EXPECT_EQ(StateOf(advanced), StateOf(reference));
    }
}

TEST_F(RngStreamTest, NegativeAdvancesUndoForwardOnes) {
    // A negative e goes back 2^-e steps, so {-3, 2} is -8 + 2 = -6 steps and its undoing {3, -2}
    // is 8 - 2 = 6. {5, -40} mixes the signs: 32 - 40 = -8.
    const std::int32_t cases[][2] = {{0, -1}, {0, -5}, {-76, 0}, {-3, 2}, {5, -40}};
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "e=" << test[0] << " c=" << test[1]);
        RngStream stream;
        for (int i = 0; i < 10; ++i) stream.RandU01();
        const State start = StateOf(stream);
        stream.AdvanceState(test[0], test[1]);
        // Without this check an AdvanceState that did nothing would pass the round trip below.
        EXPECT_NE(StateOf(stream), start);
        stream.AdvanceState(-test[0], -test[1]);
        EXPECT_EQ(StateOf(stream), start);
    }
}

TEST_F(RngStreamTest, AdvanceStateMovesOnlyTheCurrentState) {
    RngStream stream;
    stream.AdvanceState(10, 3);
    // Had AdvanceState moved the substream start as well, this reset would end at the advanced
    // state and not at the seed.
    stream.ResetStartSubstream();
    EXPECT_EQ(StateOf(stream), (State{12345, 12345, 12345, 12345, 12345, 12345}));
}

TEST_F(RngStreamTest, AntitheticAndIncreasedPrecisionCombineStepsAsDescribed) {
    struct FlagCase {
        bool anti;
        bool incPrec;
    };
    for (const FlagCase flags :
         {FlagCase{true, false}, FlagCase{false, true}, FlagCase{true, true}}) {
        SCOPED_TRACE(testing::Message() << "anti=" << flags.anti << " incPrec=" << flags.incPrec);
        RngStream plain;
        RngStream flagged(plain);
        flagged.SetAntithetic(flags.anti);
        flagged.IncreasedPrecis(flags.incPrec);
        for (int i = 0; i < 1000; ++i) {
            double expected;
            if (!flags.incPrec) {
                // Without increased precision a number costs one step, and the antithetic one is
                // its mirror image 1 - u.
                expected = 1.0 - plain.RandU01();
            } else if (!flags.anti) {
                expected = plain.RandU01();
                // Increased precision spends two steps on a number: the second, scaled by fact,
                // fills in the lower bits. The sum can reach 1, and is then taken back by 1 to
                // stay in [0, 1).
                expected += plain.RandU01() * fact;
                if (expected >= 1.0) expected -= 1.0;
            } else {
                expected = 1.0 - plain.RandU01();
                // Algebraically the bracket is just minus the second uniform, but the rounding may
                // differ, and the comparison below is exact. The correction lowers the value here,
                // so the wrap is at 0 and adds 1.
                expected += ((1.0 - plain.RandU01()) - 1.0) * fact;
                if (expected < 0.0) expected += 1.0;
            }
            const double u = flagged.RandU01();
            ASSERT_EQ(u, expected) << "draw " << i;
            // Zero is allowed here, unlike in the plain draws tested further down, because
            // wrapping a sum of exactly 1 gives 0.
            ASSERT_TRUE(u >= 0.0 && u < 1.0);
        }
        // Equal end states show that the flagged stream took as many steps as the model: 1000
        // without increased precision, 2000 with it.
        EXPECT_EQ(StateOf(flagged), StateOf(plain));
    }
}

// Blocks are drawn in side-by-side runs that start at jumped states; whatever
// the block size and seed (values above the moduli included), the numbers and
// the final state must be those of single draws.
TEST_F(RngStreamTest, BlockDrawsEqualSingleDraws) {
    const std::uint32_t seeds[][6] = {
        {12345, 12345, 12345, 12345, 12345, 12345},
        {4294967295u, 4294967294u, 4294967087u, 4294967295u, 4294944443u, 4294944500u},
        {0, 0, 0, 0, 0, 0},
        {0, 0, 1, 0, 0, 1}};
    // The sizes run one after another on the same pair of streams, so each block starts where the
    // last one ended. Size 0 must leave the state alone, 511 to 517 lie around a power of two, and
    // the last four shrink and grow again.
    const std::uint64_t sizes[] = {0, 1, 3, 511, 512, 517, 10000, 1000, 10003, 10000};
    for (const auto& seed : seeds) {
        RngStream single;
        single.SetSeed(seed);
        RngStream block(single);
        for (std::uint64_t size : sizes) {
            SCOPED_TRACE(testing::Message() << "seed " << seed[0] << ", block " << size);
            std::vector<double> expected(size), actual(size);
            for (double& u : expected) u = single.RandU01();
            block.RandU01Block(actual.data(), RngStream::BlockPlan(size));
            ASSERT_EQ(actual, expected);
            ASSERT_EQ(StateOf(block), StateOf(single));
        }
    }
}

TEST_F(RngStreamTest, BlockDrawsHonourTheFlags) {
    // Bit 0 is the antithetic flag and bit 1 the increased precision, so 1, 2 and 3 cover each
    // alone and both together. Zero is left out because the test above draws blocks without flags.
    for (int flags = 1; flags < 4; ++flags) {
        SCOPED_TRACE(flags);
        RngStream single;
        single.SetAntithetic(flags & 1);
        single.IncreasedPrecis(flags & 2);
        RngStream block(single);
        std::vector<double> expected(1000), actual(1000);
        for (double& u : expected) u = single.RandU01();
        block.RandU01Block(actual.data(), RngStream::BlockPlan(actual.size()));
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(StateOf(block), StateOf(single));
    }
}

TEST_F(RngStreamTest, UniformsStayStrictlyInsideTheUnitInterval) {
    RngStream stream;
    for (int i = 0; i < 100000; ++i) {
        const double u = stream.RandU01();
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

TEST_F(RngStreamTest, RandIntCoversItsRangeOnly) {
    RngStream stream;
    std::set<int> seen;
    // A correct generator misses one of six values in 6000 draws with practically no probability,
    // and the fixed seed makes the outcome the same on each run.
    for (int i = 0; i < 6000; ++i) {
        const int value = stream.RandInt(1, 6);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 6);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 6u);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(stream.RandInt(4, 4), 4);
        // This range holds 2^32 values, a count that does not fit in an int. There is no bound to
        // check on the result, since every int lies inside it.
        const int wide = stream.RandInt(INT_MIN, INT_MAX);  // must not overflow
        (void)wide;
    }
}

TEST_F(RngStreamTest, AllZeroSeedIsAcceptedAndStaysAtZero) {
    const std::uint32_t zeros[6] = {0, 0, 0, 0, 0, 0};
    RngStream stream;
    EXPECT_TRUE(stream.SetSeed(zeros));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(stream.RandU01(), m1 * norm);
    EXPECT_EQ(StateOf(stream), (State{0, 0, 0, 0, 0, 0}));
}

TEST_F(RngStreamTest, SeedsAtOrAboveTheModuliAreUsedUnchanged) {
    const std::uint32_t high[6] = {4294967295u, 4294967294u, 4294967087u,
                                   4294967295u, 4294944443u, 4294944500u};
    RngStream stream;
    stream.SetSeed(high);
    EXPECT_EQ(StateOf(stream), (State{4294967295u, 4294967294u, 4294967087u, 4294967295u,
                                      4294944443u, 4294944500u}));
    RngStream jumped(stream);
    jumped.ResetNextSubstream();
    // Two routes to the same place, the substream jump and 2^76 steps of AdvanceState, have to
    // agree for unreduced words too.
    stream.AdvanceState(76, 0);
    EXPECT_EQ(StateOf(jumped), StateOf(stream));
}

// Reference for MultModM in integers: the product of two 32-bit sized operands plus c fits easily
// in 128 bits. The remainder in C++ takes the sign of the dividend, hence the correction: -2 * 3 +
// 1 = -5 modulo 7 leaves -5, and adding 7 gives 2.
std::int64_t ExactMultMod(std::int64_t a, std::int64_t s, std::int64_t c, std::int64_t m) {
    __int128 v = static_cast<__int128>(a) * s + c;
    v %= m;
    if (v < 0) v += m;
    return static_cast<std::int64_t>(v);
}

TEST(Mrg32k3aArithmeticTest, ModularProductIsExactForFullSizeOperands) {
    std::mt19937_64 random(20240611);
    for (double m : {m1, m2}) {
        const auto mi = static_cast<std::int64_t>(m);
        for (int i = 0; i < 200000; ++i) {
            // The remainder runs from 0 to 2m - 2, and taking off m - 1 gives -(m - 1) to m - 1;
            // with m = 5 that is -4 to 4. The cast comes before the subtraction because the
            // remainder is unsigned and would wrap below zero.
            const std::int64_t a = static_cast<std::int64_t>(random() % (2 * mi - 1)) - (mi - 1);
            const std::int64_t s = static_cast<std::int64_t>(random() % 4294967296u);
            const std::int64_t c = static_cast<std::int64_t>(random() % mi);
            ASSERT_EQ(MultModM(double(a), double(s), double(c), m),
                      double(ExactMultMod(a, s, c, mi)))
                << a << " * " << s << " + " << c << " mod " << mi;
        }
    }
}

void ExpectMatrixEq(const Matrix& actual, const Matrix& expected) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(actual[i][j], expected[i][j]) << i << "," << j;
}

TEST(Mrg32k3aArithmeticTest, JumpMatricesArePowersOfTheOneStepMatrices) {
    struct JumpCase {
        const Matrix& step;
        const Matrix& jump;
        double m;
        int e;
    };
    const JumpCase cases[] = {{A1p0, A1p76, m1, 76},
                              {A2p0, A2p76, m2, 76},
                              {A1p0, A1p127, m1, 127},
                              {A2p0, A2p127, m2, 127}};
    for (const JumpCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "2^" << test.e << " mod " << test.m);
        Matrix derived;
        MatTwoPowModM(test.step, derived, test.m, test.e);
        ExpectMatrixEq(derived, test.jump);
        Matrix inPlace;
        // Exponent 0 means A^(2^0) = A, so this call merely copies the step matrix. The next one
        // then has the same matrix as input and output, which must not spoil the result while it
        // is being read.
        MatTwoPowModM(test.step, inPlace, test.m, 0);
        MatTwoPowModM(inPlace, inPlace, test.m, test.e);
        ExpectMatrixEq(inPlace, test.jump);
    }
}

TEST(Mrg32k3aArithmeticTest, InverseMatricesUndoOneStepAndPowersAgree) {
    const Matrix identity = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Matrix product;
    // One inverse is multiplied from the left and the other from the right; for square matrices
    // either product being the identity proves the inverse.
    MatMatModM(InvA1, A1p0, product, m1);
    ExpectMatrixEq(product, identity);
    MatMatModM(A2p0, InvA2, product, m2);
    ExpectMatrixEq(product, identity);

    // A^(2^5) by repeated squaring equals A^32 by binary powering.
    Matrix squared, powered;
    // The last argument differs between the two functions: here it is the number of squarings, 5
    // for A^32, while MatPowModM takes the power 32 itself.
    MatTwoPowModM(A1p0, squared, m1, 5);
    MatPowModM(A1p0, powered, m1, 32);
    ExpectMatrixEq(powered, squared);
    // Power 0 must overwrite what the previous call left in the result with the identity.
    MatPowModM(A2p0, powered, m2, 0);
    ExpectMatrixEq(powered, identity);
}

TEST(RngStreamThreadsTest, ConcurrentConstructionsTakeDistinctConsecutiveStreams) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    constexpr int kTotal = kThreads * kPerThread;

    // This test does not use the fixture, so it sets the package seed itself, here for a
    // sequential pass that records the 800 expected states and the one after them.
    RngStream::SetPackageSeed(kSeed12345);
    std::set<State> expected;
    for (int i = 0; i < kTotal; ++i) expected.insert(StateOf(RngStream()));
    const State following = StateOf(RngStream());

    RngStream::SetPackageSeed(kSeed12345);
    std::vector<std::vector<State>> taken(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Spinning until all four threads have arrived makes their constructions overlap;
            // started one by one, an early thread could finish before the next begins.
            while (ready.load() < kThreads) {
            }
            // The outer vector has its full size before the threads start and each thread appends
            // to its own element, so the recording needs no lock.
            for (int i = 0; i < kPerThread; ++i) taken[t].push_back(StateOf(RngStream()));
        });
    }
    for (std::thread& thread : threads) thread.join();

    std::set<State> actual;
    for (const auto& states : taken) actual.insert(states.begin(), states.end());
    // A set drops duplicates, so 800 entries mean no stream was handed out twice. Equality with
    // the expected set then shows that none was skipped, and the next construction that the
    // package moved on by exactly 800.
    EXPECT_EQ(actual.size(), static_cast<std::size_t>(kTotal));
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(StateOf(RngStream()), following);
}

}  // namespace
