// The integer MRG32k3a arithmetic and every block-refill kernel against the
// published double arithmetic, written out here as the reference: single
// draws, lanes from random and extreme states over long runs, blocks across
// their boundaries, after substream jumps, and the buffered strategy.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "rng/buffered_rng_stream_rng.h"
#include "rng/mrg32k3a_arithmetic.h"
#include "rng/mrg32k3a_lane_fill.h"
#include "rng/mrg32k3a_lanes.h"
#include "rng/mrg32k3a_scalar_lane.h"
#include "rng/rng_stream.h"
#include "rng/rng_stream_rng.h"

namespace {

using namespace mrg32k3a;
using State = std::vector<std::uint64_t>;  // x0, x1, x2, y0, y1, y2

// The published step: doubles, a truncated quotient and a conditional add.
double ReferenceStep(double s[6]) {
    double p1 = 1403580.0 * s[1] - 810728.0 * s[0];
    std::int32_t k = static_cast<std::int32_t>(p1 / m1);
    p1 -= k * m1;
    if (p1 < 0.0) p1 += m1;
    s[0] = s[1];
    s[1] = s[2];
    s[2] = p1;
    double p2 = 527612.0 * s[5] - 1370589.0 * s[3];
    k = static_cast<std::int32_t>(p2 / m2);
    p2 -= k * m2;
    if (p2 < 0.0) p2 += m2;
    s[3] = s[4];
    s[4] = s[5];
    s[5] = p2;
    return (p1 > p2) ? (p1 - p2) * norm : (p1 - p2 + m1) * norm;
}

// `count` reference uniforms from `state`, which moves on.
std::vector<double> ReferenceDraws(State& state, std::uint64_t count) {
    double s[6];
    for (int i = 0; i < 6; ++i) s[i] = static_cast<double>(state[i]);
    std::vector<double> draws(count);
    for (double& u : draws) u = ReferenceStep(s);
    for (int i = 0; i < 6; ++i) state[i] = static_cast<std::uint64_t>(s[i]);
    return draws;
}

// Modular inverse by the extended Euclidean algorithm.
std::uint64_t Inverse(std::uint64_t a, std::uint64_t m) {
    std::int64_t t = 0, newT = 1;
    std::int64_t r = static_cast<std::int64_t>(m), newR = static_cast<std::int64_t>(a % m);
    while (newR != 0) {
        const std::int64_t q = r / newR;
        std::int64_t next = t - q * newT;
        t = newT;
        newT = next;
        next = r - q * newR;
        r = newR;
        newR = next;
    }
    return static_cast<std::uint64_t>(t < 0 ? t + static_cast<std::int64_t>(m) : t);
}

// A state whose next step gives p1 = target1 and p2 = target2: with x0 = 0 and
// y0 = 0, p1 = a12 x1 and p2 = a21 y2.
State StateGiving(std::uint64_t target1, std::uint64_t target2) {
    const auto x1 = static_cast<std::uint64_t>(static_cast<unsigned __int128>(target1) *
                                               Inverse(kA12, kM1) % kM1);
    const auto y2 = static_cast<std::uint64_t>(static_cast<unsigned __int128>(target2) *
                                               Inverse(kA21, kM2) % kM2);
    return {0, x1, 7, 0, 11, y2};
}

// States at the edges of the arithmetic: the largest unreduced values (the
// biases and folds at their bounds), zeros, and next steps with p1 = p2, p1 = 0
// or p2 at its largest (the output's two branches and its extremes).
std::vector<State> EdgeStates() {
    const std::uint64_t top = 0xffffffffu;
    std::vector<State> states = {
        {top, top, top, top, top, top},
        {0, top, 0, top, 0, top},
        {top, 0, top, 0, top, 0},
        {0, 0, 0, 0, 0, 0},
        {kM1, kM1, kM1, kM2, kM2, kM2},
        {kM1 - 1, kM1 - 1, kM1 - 1, kM2 - 1, kM2 - 1, kM2 - 1},
        {0, 0, 1, 0, 0, 1},
    };
    const std::uint64_t targets[][2] = {
        {0, 0},       {1, 1},       {12345, 12345},     {kM2 - 1, kM2 - 1},
        {0, kM2 - 1}, {kM1 - 1, 0}, {kM1 - 1, kM2 - 1}, {5, 6},
        {6, 5}};
    for (const auto& target : targets) states.push_back(StateGiving(target[0], target[1]));
    return states;
}

State RandomState(std::mt19937_64& random) {
    State state(6);
    for (std::uint64_t& v : state) v = random() & 0xffffffffu;
    return state;
}

std::vector<LaneKernel> KernelsThatRun() {
    std::vector<LaneKernel> kernels;
    for (LaneKernel kernel : kAllLaneKernels) {
        if (LaneKernelRuns(kernel)) kernels.push_back(kernel);
    }
    return kernels;
}

// Runs `fill` on kLanes lanes from `starts` for `length` steps and checks
// every value and every lane's final state against the reference.
template <class Fill>
void ExpectLanesMatchReference(Fill fill, const std::vector<State>& starts, std::uint64_t length) {
    LaneStates lanes;
    std::vector<State> expectedStates(kLanes);
    for (int j = 0; j < kLanes; ++j) {
        expectedStates[j] = starts[j % starts.size()];
        for (int i = 0; i < 6; ++i) lanes[i][j] = expectedStates[j][i];
    }
    std::vector<double> out(kLanes * length);
    fill(lanes, length, out.data());
    for (int j = 0; j < kLanes; ++j) {
        const std::vector<double> expected = ReferenceDraws(expectedStates[j], length);
        for (std::uint64_t n = 0; n < length; ++n) {
            ASSERT_EQ(out[j * length + n], expected[n]) << "lane " << j << ", step " << n;
        }
        for (int i = 0; i < 6; ++i) ASSERT_EQ(lanes[i][j], expectedStates[j][i]) << "lane " << j;
    }
}

TEST(Mrg32k3aLaneTest, ThePortableKernelRunsEverywhereAndTheFastestIsOneThatRuns) {
    EXPECT_TRUE(LaneKernelRuns(LaneKernel::Portable));
    EXPECT_TRUE(LaneKernelRuns(FastestLaneKernel()));
    EXPECT_STREQ(LaneKernelName(LaneKernel::Portable), "portable");
    EXPECT_STREQ(LaneKernelName(LaneKernel::Avx2), "avx2");
    EXPECT_STREQ(LaneKernelName(LaneKernel::Avx512), "avx512");
    // A plan for a kernel that cannot run here is refused, not run.
    for (LaneKernel kernel : kAllLaneKernels) {
        if (LaneKernelRuns(kernel)) {
            EXPECT_EQ(RngStream::BlockPlan(10000, kernel).kernel(), kernel);
        } else {
            EXPECT_THROW(RngStream::BlockPlan(10000, kernel), std::invalid_argument);
        }
    }
}

TEST(Mrg32k3aLaneTest, ReductionsAreExactForAnySixtyFourBitValue) {
    std::mt19937_64 random(1618);
    std::vector<std::uint64_t> values = {0,
                                         1,
                                         kM1 - 1,
                                         kM1,
                                         kM2,
                                         0xffffffffu,
                                         0x100000000u,
                                         ~std::uint64_t{0},
                                         ~std::uint64_t{0} - kM1};
    for (int i = 0; i < 200000; ++i) values.push_back(random() >> (random() % 64));
    for (std::uint64_t m : {kM1, kM2}) {
        for (std::uint64_t v : values) ASSERT_EQ(ReduceModulo(v, m), v % m) << v;
    }
}

TEST(Mrg32k3aLaneTest, IntegerJumpsEqualTheDoubleMatrixProducts) {
    std::mt19937_64 random(2718);
    for (int i = 0; i < 20000; ++i) {
        const bool second = i % 2 == 1;
        const double m = second ? m2 : m1;
        Matrix a;
        std::uint64_t ai[3][3], s[3];
        double sd[3];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                ai[r][c] = random() % static_cast<std::uint64_t>(m);
                a[r][c] = static_cast<double>(ai[r][c]);
            }
            s[r] = random() & 0xffffffffu;  // states need not be reduced
            sd[r] = static_cast<double>(s[r]);
        }
        MatVecModM(a, sd, sd, m);
        JumpComponent(ai, s, s, second ? kM2 : kM1);
        for (int r = 0; r < 3; ++r) ASSERT_EQ(static_cast<double>(s[r]), sd[r]) << "case " << i;
    }
}

TEST(Mrg32k3aLaneTest, SingleDrawsEqualTheReferenceFromRandomAndEdgeSeeds) {
    std::mt19937_64 random(31415);
    std::vector<State> seeds = EdgeStates();
    for (int i = 0; i < 20; ++i) seeds.push_back(RandomState(random));
    for (State seed : seeds) {
        std::uint32_t seed32[6];
        for (int i = 0; i < 6; ++i) seed32[i] = static_cast<std::uint32_t>(seed[i]);
        RngStream stream;
        stream.SetSeed(seed32);
        const std::vector<double> expected = ReferenceDraws(seed, 50000);
        for (std::size_t n = 0; n < expected.size(); ++n) {
            ASSERT_EQ(stream.RandU01(), expected[n]) << "seed " << seed32[0] << ", draw " << n;
        }
    }
}

// Every kernel, from extreme states and from random ones, over long runs.
TEST(Mrg32k3aLaneTest, EveryKernelEqualsTheReferenceOnEdgeAndRandomStates) {
    std::mt19937_64 random(14142);
    for (LaneKernel kernel : KernelsThatRun()) {
        SCOPED_TRACE(LaneKernelName(kernel));
        const auto fill = [kernel](LaneStates& lanes, std::uint64_t length, double* out) {
            FillLanes(kernel, lanes, length, out);
        };
        ExpectLanesMatchReference(fill, EdgeStates(), 64);
        for (int round = 0; round < 4; ++round) {
            std::vector<State> starts;
            for (int j = 0; j < kLanes; ++j) starts.push_back(RandomState(random));
            ExpectLanesMatchReference(fill, starts, 8192);
        }
    }
}

// The lanes in the integer arithmetic, which the portable kernel takes where
// doubles are evaluated in a wider format.
TEST(Mrg32k3aLaneTest, IntegerLanesEqualTheReference) {
    std::mt19937_64 random(17320);
    const auto fill = [](LaneStates& lanes, std::uint64_t length, double* out) {
        FillLaneGroups<ScalarLane, 4>(lanes, length, out);
    };
    ExpectLanesMatchReference(fill, EdgeStates(), 64);
    std::vector<State> starts;
    for (int j = 0; j < kLanes; ++j) starts.push_back(RandomState(random));
    ExpectLanesMatchReference(fill, starts, 4096);
}

// Blocks of every kind of size (no lanes, lanes with a scalar tail, exact lane
// multiples), one after another so each starts where the last ended, from
// random seeds and after substream jumps, on every kernel.
TEST(Mrg32k3aLaneTest, BlocksOnEveryKernelEqualTheReferenceAcrossBoundariesAndJumps) {
    const std::uint64_t sizes[] = {0,    1,    7,    2047,  2048,  2049, 2055,
                                   2056, 4096, 9999, 10000, 10001, 65543};
    std::mt19937_64 random(27182);
    for (LaneKernel kernel : KernelsThatRun()) {
        SCOPED_TRACE(LaneKernelName(kernel));
        for (int round = 0; round < 3; ++round) {
            State seed = RandomState(random);
            std::uint32_t seed32[6];
            for (int i = 0; i < 6; ++i) seed32[i] = static_cast<std::uint32_t>(seed[i]);
            RngStream stream;
            stream.SetSeed(seed32);
            const std::uint64_t jump = round == 0 ? 0 : random() % 100000;
            if (jump > 0) {
                // The reference follows the same jump through the double matrices.
                double s[6];
                for (int i = 0; i < 6; ++i) s[i] = seed[i];
                JumpSubstreams(s, jump);
                for (int i = 0; i < 6; ++i) seed[i] = static_cast<std::uint64_t>(s[i]);
                stream.AdvanceSubstreams(jump);
            }
            for (std::uint64_t size : sizes) {
                SCOPED_TRACE(testing::Message() << "round " << round << ", block " << size);
                std::vector<double> block(size);
                stream.RandU01Block(block.data(), RngStream::BlockPlan(size, kernel));
                ASSERT_EQ(block, ReferenceDraws(seed, size));
                std::uint32_t after[6];
                stream.GetState(after);
                for (int i = 0; i < 6; ++i) ASSERT_EQ(after[i], seed[i]);
            }
        }
    }
}

// Every kernel jumps all lanes as the double matrix products move each state:
// by the jumps the engine takes and by random matrices, from edge states (the
// largest unreduced values among them) and random ones.
TEST(Mrg32k3aLaneTest, EveryKernelJumpsEveryLaneAsTheDoubleMatrixProducts) {
    std::mt19937_64 random(16180);
    std::vector<LaneJump> jumps = {StepJump(0),      StepJump(1),        StepJump(312),
                                   SubstreamJump(1), SubstreamJump(128), SubstreamJump(1000003)};
    for (int i = 0; i < 4; ++i) {
        LaneJump jump;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                jump.a1[r][c] = random() % kM1;
                jump.a2[r][c] = i == 0 ? kM2 - 1 : random() % kM2;
            }
        }
        jumps.push_back(jump);
    }
    std::vector<State> starts = EdgeStates();
    while (starts.size() < static_cast<std::size_t>(3 * kLanes)) {
        starts.push_back(RandomState(random));
    }
    for (LaneKernel kernel : KernelsThatRun()) {
        SCOPED_TRACE(LaneKernelName(kernel));
        for (std::size_t first = 0; first + kLanes <= starts.size(); first += kLanes) {
            for (std::size_t t = 0; t < jumps.size(); ++t) {
                const LaneJump& jump = jumps[t];
                LaneStates lanes;
                for (int j = 0; j < kLanes; ++j)
                    for (int i = 0; i < 6; ++i) lanes[i][j] = starts[first + j][i];
                JumpLanes(kernel, jump, lanes);
                Matrix a1, a2;
                for (int r = 0; r < 3; ++r) {
                    for (int c = 0; c < 3; ++c) {
                        a1[r][c] = static_cast<double>(jump.a1[r][c]);
                        a2[r][c] = static_cast<double>(jump.a2[r][c]);
                    }
                }
                for (int j = 0; j < kLanes; ++j) {
                    double s[6];
                    for (int i = 0; i < 6; ++i) s[i] = static_cast<double>(starts[first + j][i]);
                    MatVecModM(a1, s, s, m1);
                    MatVecModM(a2, s + 3, s + 3, m2);
                    for (int i = 0; i < 6; ++i) {
                        ASSERT_EQ(static_cast<double>(lanes[i][j]), s[i])
                            << "jump " << t << ", lane " << first + j << ", value " << i;
                    }
                }
            }
        }
    }
}

// The buffered strategy on every kernel hands out the reference numbers of
// its four substreams, through many refills.
TEST(Mrg32k3aLaneTest, BufferedStrategyOnEveryKernelEqualsTheReference) {
    const std::uint32_t seed32[6] = {4000000000u, 12345u, 4294967295u, 1u, 4294944442u, 99u};
    for (LaneKernel kernel : KernelsThatRun()) {
        SCOPED_TRACE(LaneKernelName(kernel));
        auto* wrapped = new RngStreamRNG();
        wrapped->initialize(seed32);
        wrapped->advanceSubstreams(3);
        BufferedRngStreamRNG buffered(wrapped, 10000, true, kernel);
        for (int k = 0; k < kNamedStreamCount; ++k) {
            double s[6];
            for (int i = 0; i < 6; ++i) s[i] = seed32[i];
            JumpSubstreams(s, 4 * 3 + k);
            State start(s, s + 6);
            const std::vector<double> expected = ReferenceDraws(start, 35000);
            for (std::size_t n = 0; n < expected.size(); ++n) {
                const double u = k == kInitiationStream  ? buffered.getInitiationRand()
                                 : k == kCessationStream ? buffered.getCessationRand()
                                 : k == kMortalityStream ? buffered.getMortalityRand()
                                                         : buffered.getIndividualRand();
                ASSERT_EQ(u, expected[n]) << "stream " << k << ", draw " << n;
            }
        }
    }
}

}  // namespace
