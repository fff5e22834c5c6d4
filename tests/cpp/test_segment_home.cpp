// The pieces every segmented run shares: the split of persons into segments, the
// substream rule, the segment's strategy and the temporary file names.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "legacy_test_support.h"
#include "engine/segment_files.h"
#include "engine/segment_split.h"
#include "engine/segment_strategy.h"
#include "rng/buffered_rng_stream_rng.h"
#include "rng/rng_stream_rng.h"

namespace {

TEST(SegmentSplitTest, ConsecutiveBlocksTheFirstOnesLonger) {
    struct Case {
        std::int64_t persons, segments;
        std::vector<SegmentSpan> spans;
    };
    // For 10 persons in 4 segments, 10 / 4 is 2 with 2 left over, so the first two segments take 3
    // persons each and the offsets run 0, 3, 6, 8. With more segments than persons the spare ones
    // have count 0 and an offset at the end of the list.
    const Case cases[] = {
        {10, 4, {{0, 3}, {3, 3}, {6, 2}, {8, 2}}},
        {2, 4, {{0, 1}, {1, 1}, {2, 0}, {2, 0}}},
        {0, 3, {{0, 0}, {0, 0}, {0, 0}}},
        {9, 3, {{0, 3}, {3, 3}, {6, 3}}},
        {7, 1, {{0, 7}}},
    };
    for (const Case& c : cases) {
        for (std::int64_t k = 0; k < c.segments; ++k) {
            const SegmentSpan span = SegmentSpanOf(c.persons, c.segments, k);
            EXPECT_EQ(span.offset, c.spans[k].offset) << c.persons << "/" << c.segments << " " << k;
            EXPECT_EQ(span.count, c.spans[k].count) << c.persons << "/" << c.segments << " " << k;
        }
    }
    // Far more segments than persons: the last segment ends at the last person.
    const SegmentSpan last = SegmentSpanOf(10000000, 32767, 32766);
    EXPECT_EQ(last.offset + last.count, 10000000);
}

TEST(SegmentSplitTest, TheTwoSubstreamRulesPartWhenSegmentsAreUnequal) {
    struct Case {
        std::int64_t persons, segments;
        std::vector<std::uint64_t> segmentNumber, offsetOverCount;
    };
    // OffsetOverCount is a whole-number division. With 10 persons in 4 segments, segment 2 has
    // offset 6 and count 2 and gets 3, where its number is 2. With 1000 in 7 the last segment has
    // 858 / 142, which still rounds down to 6, so the rules agree although the sizes differ. A
    // count of 0 must give 0 instead of a division by zero.
    const Case cases[] = {
        {10, 4, {0, 1, 2, 3}, {0, 1, 3, 4}},
        {10, 5, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
        {1000, 7, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}},
        {2, 4, {0, 1, 2, 3}, {0, 1, 0, 0}},  // segments without persons draw nothing
    };
    for (const Case& c : cases) {
        for (std::int64_t k = 0; k < c.segments; ++k) {
            const SegmentSpan span = SegmentSpanOf(c.persons, c.segments, k);
            EXPECT_EQ(SegmentSubstreamSteps(SubstreamRule::SegmentNumber, k, span),
                      c.segmentNumber[k]);
            EXPECT_EQ(SegmentSubstreamSteps(SubstreamRule::OffsetOverCount, k, span),
                      c.offsetOverCount[k])
                << c.persons << "/" << c.segments << " " << k;
        }
    }
}

// The segment strategy jumps; the drivers used to call incrementSubstreams() s
// times on a buffered strategy. Both must hand out the same numbers.
TEST(SegmentStrategyTest, OneJumpDrawsWhatStepByStepAdvancesDrew) {
    const std::uint32_t seed[6] = {9, 8, 7, 6, 5, 4};
    // 0 steps covers the segment that stays at the seed itself, and the larger values show that
    // the single jump adds up to as many small steps.
    for (const std::uint64_t steps : {0u, 1u, 2u, 7u, 64u, 1000u}) {
        SCOPED_TRACE(steps);
        auto wrapped = std::make_unique<RngStreamRNG>();
        wrapped->initialize(seed);
        // release() passes the bare pointer on, so the unique_ptr no longer deletes the strategy
        // that the buffered one now wraps.
        BufferedRngStreamRNG stepped(wrapped.release(), kBufferedBlockSize, true);
        for (std::uint64_t i = 0; i < steps; ++i) stepped.incrementSubstreams();

        auto seeded = std::make_unique<RngStreamRNG>();
        seeded->initialize(seed);
        const std::unique_ptr<RNG_Strategy> jumped = SegmentStrategy(std::move(seeded), steps);
        // Compared before the first draw, so a wrong starting point shows up here and not only as
        // a differing number later.
        EXPECT_EQ(jumped->getRNGStateFingerprint(), stepped.getRNGStateFingerprint());
        // Across a block refill, interleaving the four streams.
        for (int i = 0; i < 10001; ++i) {
            ASSERT_EQ(jumped->getInitiationRand(), stepped.getInitiationRand()) << i;
            // The streams are used at different rates: in 10001 rounds the initiation stream gives
            // 10001 numbers, the cessation stream 3334, the mortality stream 2001 and the
            // individual stream 1429. Their positions drift apart, so a buffer that mixed the
            // streams up would show.
            if (i % 3 == 0) {
                ASSERT_EQ(jumped->getCessationRand(), stepped.getCessationRand());
            }
            if (i % 5 == 0) {
                ASSERT_EQ(jumped->getMortalityRand(), stepped.getMortalityRand());
            }
            if (i % 7 == 0) {
                ASSERT_EQ(jumped->getIndividualRand(), stepped.getIndividualRand());
            }
        }
    }
}

TEST(SegmentStrategyTest, ALateSegmentOfAHugePlanIsReachedDirectly) {
    // Segment 32766 of a plan: its stream k starts at substream 4 x 32766 + k.
    auto seeded = std::make_unique<RngStreamRNG>();
    seeded->initialize(kDefaultRngStreamSeed);
    const std::unique_ptr<RNG_Strategy> strategy = SegmentStrategy(std::move(seeded), 32766);
    std::uint32_t expected[6];
    // The expected start is worked out from the seed alone, and a plain unbuffered strategy set up
    // with it serves as the reference.
    AdvanceRngStreamSeed(kDefaultRngStreamSeed, 32766, expected);
    RngStreamRNG reference;
    reference.initialize(expected);
    EXPECT_EQ(strategy->getRNGStateFingerprint(), reference.getRNGStateFingerprint());
    // One number is drawn as well, so the test does not rest on the fingerprints alone.
    EXPECT_EQ(strategy->getMortalityRand(), reference.getMortalityRand());
}

TEST(SegmentFilesTest, TemporaryFilesLieInTheRunsFolder) {
    // The number is written without padding, and the folder is kept as given, including a leading
    // "./".
    EXPECT_EQ(SegmentFilePath("/data/run/vlm_run_a1B2c3", 12),
              "/data/run/vlm_run_a1B2c3/vlm_segment_12.tmp");
    EXPECT_EQ(SegmentFilePath("./vlm_run_a1B2c3", 0), "./vlm_run_a1B2c3/vlm_segment_0.tmp");
}

// Reading back for the assembly never follows a link either: what a link points
// to must not end up in the output.
TEST(SegmentFilesTest, TheAssemblyCopiesOnlyRegularFiles) {
    legacy_test::TempDir dir;
    legacy_test::WriteFile(dir / "secret.txt", "secret\n");
    legacy_test::WriteFile(dir / "vlm_segment_0.tmp", "0;1;\n");
    std::filesystem::create_symlink(dir / "secret.txt", dir / "vlm_segment_1.tmp");
    std::filesystem::create_directory(dir / "vlm_segment_2.tmp");
    // The block is smaller than the 5 bytes of "0;1;\n", so the copy needs more than one read, 4
    // bytes and then 1, and a loop that stopped after the first block would fail.
    std::vector<char> block(4);
    std::FILE* out = std::fopen((dir / "out.txt").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(AppendSegmentFile(out, dir / "vlm_segment_0.tmp", block));
    for (const char* refused : {"vlm_segment_1.tmp", "vlm_segment_2.tmp"}) {
        try {
            // The call has to throw; reaching the next line means that the link or the folder was
            // accepted.
            AppendSegmentFile(out, dir / refused, block);
            ADD_FAILURE() << refused;
        } catch (const std::runtime_error& e) {
            // Only the start of the message is compared, since the words after "it is " may differ
            // between a link and a folder.
            EXPECT_NE(std::string(e.what()).find("Refusing temporary segment file '" +
                                                 (dir / refused) + "': it is "),
                      std::string::npos);
        }
    }
    // A missing segment must stop the assembly, for without an error the output would lack that
    // segment's persons and nobody would notice.
    try {
        AppendSegmentFile(out, dir / "vlm_segment_3.tmp", block);  // missing
        ADD_FAILURE() << "a missing file was skipped";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Temporary segment file '" + (dir / "vlm_segment_3.tmp") +
                                             "' could not be opened for reading: No such file or "
                                             "directory");
    }
    // Closed before reading back, because the copied text may still sit in the stream's buffer.
    std::fclose(out);
    // The text of segment 0 alone shows that the refused files added nothing, not even a part.
    EXPECT_EQ(legacy_test::ReadFile(dir / "out.txt"), "0;1;\n");
    // Nothing else in this test removes the file, so AppendSegmentFile itself deletes a segment
    // once it has been copied.
    EXPECT_FALSE(legacy_test::Exists(dir / "vlm_segment_0.tmp"));

    // Clean-up after a failed run removes the run's regular files only.
    legacy_test::WriteFile(dir / "vlm_segment_0.tmp", "partial");
    // The 4 is the number of segments, so the names 0 to 3 are tried. Number 3 does not exist, and
    // that must not stop the clean-up.
    RemoveSegmentFiles(dir.path(), 4);
    EXPECT_FALSE(legacy_test::Exists(dir / "vlm_segment_0.tmp"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "vlm_segment_1.tmp"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "vlm_segment_2.tmp"));
    // The link stays and its target is untouched, so the clean-up did not reach through the link
    // either.
    EXPECT_EQ(legacy_test::ReadFile(dir / "secret.txt"), "secret\n");
}

}  // namespace
