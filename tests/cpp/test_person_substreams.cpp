// Persons on substreams of their own: whatever the lengths drawn ahead, the
// kernel, the seed and the order persons are taken in, person p draws what a
// strategy moved on by p calls of incrementSubstreams() draws, on each of the
// four streams, through draws, a reader's peeks and skips, and past the values
// drawn ahead. Values a reader skips past them are counted, not drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "rng/buffered_rng_stream_rng.h"
#include "rng/person_substreams.h"
#include "rng/rng_stream_rng.h"
#include "rng/uniform_reader.h"
#include "stream_draw.h"

namespace {

using mrg32k3a::LaneKernel;

// The first `count` values of each stream of a strategy from `seed` after
// `person` calls of incrementSubstreams().
std::vector<std::vector<double>> Expected(const std::uint32_t seed[6], std::uint64_t person,
                                          int count) {
    RngStreamRNG plain;
    plain.initialize(seed);
    plain.advanceSubstreams(person);
    std::vector<std::vector<double>> values(kNamedStreamCount);
    for (int k = 0; k < kNamedStreamCount; ++k)
        for (int n = 0; n < count; ++n) values[k].push_back(Draw(plain, k));
    return values;
}

std::vector<LaneKernel> KernelsThatRun() {
    std::vector<LaneKernel> kernels;
    for (LaneKernel kernel : mrg32k3a::kAllLaneKernels) {
        if (mrg32k3a::LaneKernelRuns(kernel)) kernels.push_back(kernel);
    }
    return kernels;
}

// A served strategy, as the run engine builds one.
struct Served {
    explicit Served(const std::uint32_t seed[6]) {
        auto* wrapped = new RngStreamRNG();
        wrapped->initialize(seed);
        strategy = std::make_unique<BufferedRngStreamRNG>(wrapped, 16, true);
    }
    std::unique_ptr<BufferedRngStreamRNG> strategy;
};

const std::uint32_t kDefaultSeed[6] = {12345, 12345, 12345, 12345, 12345, 12345};
// Values at and above the moduli are taken as given.
const std::uint32_t kEdgeSeed[6] = {4294967295u, 4294967087u, 1u, 4294944443u, 0u, 4294967295u};

TEST(PersonSubstreamsTest, EveryPersonDrawsTheSubstreamsOfASegmentOfTheirOwn) {
    struct Case {
        const std::uint32_t* seed;
        PersonSubstreams::Lengths lengths;
    };
    const Case cases[] = {
        {kDefaultSeed, {{104, 40, 104, 56}}},
        {kEdgeSeed, {{8, 0, 16, 8}}},
        {kDefaultSeed, {{0, 0, 0, 0}}},
    };
    // Consecutive persons across batches, then persons taken out of order.
    std::vector<std::uint64_t> persons;
    for (std::uint64_t p = 0; p < 70; ++p) persons.push_back(p);
    for (std::uint64_t p : {5u, 4u, 1000000007u, 1000000008u, 31u, 32u, 33u, 0u}) {
        persons.push_back(p);
    }
    for (LaneKernel kernel : KernelsThatRun()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << mrg32k3a::LaneKernelName(kernel) << ", lengths "
                                            << c.lengths.of[0] << "/" << c.lengths.of[1]);
            PersonSubstreams streams(c.seed, c.lengths, kernel);
            Served served(c.seed);
            for (std::size_t i = 0; i < persons.size(); ++i) {
                const std::uint64_t p = persons[i];
                // Each stream drawn short of, up to and past the values drawn ahead.
                const int count =
                    static_cast<int>(c.lengths.of[i % 4]) - 1 + static_cast<int>(i % 3) * 20;
                const auto expected = Expected(c.seed, p, count > 0 ? count : 0);
                streams.Serve(p, *served.strategy);
                for (int k = 0; k < kNamedStreamCount; ++k) {
                    for (std::size_t n = 0; n < expected[k].size(); ++n) {
                        ASSERT_EQ(Draw(*served.strategy, k), expected[k][n])
                            << "person " << p << ", stream " << k << ", value " << n;
                    }
                }
            }
        }
    }
}

// A reader peeks at and takes drawn-ahead values; its skips past them draw
// nothing until a later draw needs what follows, which is then exact.
TEST(PersonSubstreamsTest, ReadersTakeDrawnAheadValuesAndSkipPastThemLazily) {
    const PersonSubstreams::Lengths lengths = {{24, 8, 16, 32}};
    PersonSubstreams streams(kDefaultSeed, lengths);
    Served served(kDefaultSeed);
    for (std::uint64_t p = 30; p < 36; ++p) {
        const auto expected = Expected(kDefaultSeed, p, 120);
        streams.Serve(p, *served.strategy);
        {
            UniformReader reader(*served.strategy, kInitiationStream);
            const double* at = reader.Peek(24);
            ASSERT_NE(at, nullptr);
            EXPECT_EQ(std::vector<double>(at, at + 24),
                      std::vector<double>(expected[0].begin(), expected[0].begin() + 24));
            EXPECT_EQ(reader.Peek(25), nullptr);
            reader.Take(20);
            reader.Skip(30);  // 4 at hand, 26 past them
            EXPECT_EQ(reader.Next(), expected[0][50]);
        }
        EXPECT_EQ(served.strategy->getInitiationRand(), expected[0][51]);
        {
            UniformReader reader(*served.strategy, kIndividualStream);
            reader.Skip(10);
            EXPECT_EQ(reader.Next(), expected[3][10]);
            reader.Skip(100);  // far past the values drawn ahead and the refills
            EXPECT_EQ(reader.Next(), expected[3][111]);
            EXPECT_EQ(reader.Next(), expected[3][112]);
        }
        EXPECT_EQ(served.strategy->getCessationRand(), expected[1][0]);
    }
    // The skip itself draws nothing: the wrapped stream stands where it was.
    const std::vector<double> before = served.strategy->getRNGStateFingerprint();
    streams.Serve(36, *served.strategy);
    UniformReader(*served.strategy, kMortalityStream).Skip(1000000);
    EXPECT_EQ(served.strategy->getRNGStateFingerprint(), before);
}

TEST(PersonSubstreamsTest, LengthsThatAreNotWholeTilesAreRefused) {
    EXPECT_THROW(PersonSubstreams(kDefaultSeed, {{104, 40, 100, 56}}), std::invalid_argument);
    EXPECT_THROW(PersonSubstreams(kDefaultSeed, {{8, 8, 8, std::uint64_t{1} << 21}}),
                 std::invalid_argument);
}

}  // namespace
