// The age search decides and draws the same whether its uniforms come from a
// block (compared several at a time, by every kernel) or one call at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/age_scan.h"
#include "engine/age_scan_kernels.h"
#include "rng/buffered_rng_stream_rng.h"
#include "rng/rng_stream_rng.h"

namespace {

const std::uint32_t kSeed[6] = {12345u, 67890u, 13579u, 24680u, 11223u, 44556u};

std::unique_ptr<RngStreamRNG> Seeded() {
    auto strategy = std::make_unique<RngStreamRNG>();
    strategy->initialize(kSeed);
    return strategy;
}

// Searches of random lengths over random cells: mostly cells below their
// uniform, now and then a cell equal to it, one above it, no data (-1), NaN or
// -0, so that searches stop at every position of a group of four and run
// through whole ones. A short block makes some searches cross its end.
template <std::ptrdiff_t kStride>
void ExpectBlockAndCallsAgree() {
    constexpr int kSearches = 4000;
    constexpr int kLongest = 22;
    // The stream's uniforms, known before the searches draw them.
    std::vector<double> uniforms;
    {
        auto source = Seeded();
        for (int i = 0; i < kSearches * (kLongest + 1); ++i) {
            uniforms.push_back(source->getMortalityRand());
        }
    }
    auto plain = Seeded();
    // Read through a volatile pointer, the strategy's type stays unknown to the
    // compiler, as in the engine (no warning about the reader's buffered branch).
    RNG_Strategy* volatile plainStrategy = plain.get();
    BufferedRngStreamRNG buffered(Seeded().release(), 37, true);
    std::mt19937 gen(99);
    std::vector<double> cells;
    std::size_t drawn = 0;  // uniforms taken by the searches and checks so far
    for (int search = 0; search < kSearches; ++search) {
        const int count = static_cast<int>(gen() % (kLongest + 1));
        cells.assign(static_cast<std::size_t>(count) * kStride, 7.0);  // filler never read
        for (int i = 0; i < count; ++i) {
            const double u = uniforms[drawn + i];
            double c = u * 0.5;
            switch (gen() % 40) {
                case 0:
                    c = u;
                    break;
                case 1:
                    c = std::nextafter(u, 2.0);
                    break;
                case 2:
                    c = -1.0;
                    break;
                case 3:
                    c = std::numeric_limits<double>::quiet_NaN();
                    break;
                case 4:
                    c = -0.0;
                    break;
                case 5:
                    c = std::nextafter(u, 0.0);
                    break;
                default:
                    break;
            }
            cells[static_cast<std::size_t>(i) * kStride] = c;
        }
        age_scan::Stop fromBlock{}, fromCalls{};
        {
            UniformReader draws(buffered, kMortalityStream);
            fromBlock = age_scan::Scan<kStride>(draws, cells.data(), count);
        }
        {
            UniformReader draws(*plainStrategy, kMortalityStream);
            fromCalls = age_scan::Scan<kStride>(draws, cells.data(), count);
        }
        ASSERT_EQ(fromBlock.index, fromCalls.index) << "search " << search;
        ASSERT_EQ(fromBlock.event, fromCalls.event) << "search " << search;
        // The stop is the first cell that holds its uniform or lacks data.
        for (int i = 0; i < count; ++i) {
            const double c = cells[static_cast<std::size_t>(i) * kStride];
            const bool stops = c >= uniforms[drawn + i] || c < 0;
            if (i < fromCalls.index) {
                ASSERT_FALSE(stops) << "search " << search;
            } else if (i == fromCalls.index) {
                ASSERT_TRUE(stops) << "search " << search;
                ASSERT_EQ(fromCalls.event, c >= uniforms[drawn + i]) << "search " << search;
            }
        }
        drawn += fromCalls.index < count ? fromCalls.index + 1 : count;
        // Both took exactly the uniforms up to the stop.
        const double next = uniforms[drawn++];
        ASSERT_EQ(buffered.getMortalityRand(), next) << "search " << search;
        ASSERT_EQ(plain->getMortalityRand(), next) << "search " << search;
    }
}

// Every kernel of the comparisons passes the ages before the first that stops,
// in whole groups of four: cells of every kind at every position of a group
// of eight, over searches of every length up to 40.
TEST(AgeScanTest, EveryKernelPassesTheAgesBeforeTheFirstStop) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    for (int trial = 0; trial < 20000; ++trial) {
        const int count = static_cast<int>(gen() % 41);
        std::vector<double> u(count), cells(count);
        int firstStop = count;
        for (int i = 0; i < count; ++i) {
            u[i] = uniform(gen);
            const int kind = static_cast<int>(gen() % 24);
            cells[i] = kind == 0   ? u[i]
                       : kind == 1 ? -1.0
                       : kind == 2 ? kNaN
                       : kind == 3 ? -0.0
                       : kind == 4 ? std::nextafter(u[i], 0.0)
                                   : u[i] * 0.5;
            if (firstStop == count && (cells[i] >= u[i] || cells[i] < 0)) firstStop = i;
        }
        const int expected = std::min(firstStop, count) / 4 * 4;
        ASSERT_EQ(age_scan::PassingQuads<1>(cells.data(), u.data(), count), expected)
            << "trial " << trial;
        ASSERT_EQ(age_scan::PassingAges(cells.data(), u.data(), count), expected)
            << "trial " << trial;
#if defined(VELMORA_X86_LANE_KERNELS)
        if (mrg32k3a::LaneKernelRuns(mrg32k3a::LaneKernel::Avx2)) {
            ASSERT_EQ(age_scan::PassingAgesAvx2(cells.data(), u.data(), count), expected)
                << "trial " << trial;
        }
#endif
    }
}

TEST(AgeScanTest, BlockAndCallsAgreeOnContiguousCells) { ExpectBlockAndCallsAgree<1>(); }

TEST(AgeScanTest, BlockAndCallsAgreeOnStridedCells) { ExpectBlockAndCallsAgree<6>(); }

}  // namespace
