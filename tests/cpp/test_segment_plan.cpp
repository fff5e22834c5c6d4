/*
 * Checks how many segments a run is given and what is printed about that choice. Each row of a
 * table is passed to PlanSegments while the console is captured, and the returned count, the
 * automatic flag and the exact text on the error stream are compared with the row. The number of
 * cores is an argument, so the results do not depend on the machine that runs the tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "legacy/segment_plan.h"
#include "legacy_test_support.h"

namespace {

using legacy_test::ConsoleCapture;

// One row: the arguments of PlanSegments in their order, then the expected result. The repeat
// count is text, as a configuration gives it, and may be null; -1 threads leaves the number to the
// hardware.
struct PlanCase {
    const char* strategy;
    int segments;
    bool segmentsExplicit;
    int threads;
    const char* repeat;
    int hardware;
    int expectedSegments;
    bool expectedAuto;
    const char* expectedLines;
};

class SegmentPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SegmentPlanTest, SettlesTheCountAndAdvises) {
    const PlanCase& c = GetParam();
    ConsoleCapture console;
    const SegmentPlan plan =
        PlanSegments(c.strategy, c.segments, c.segmentsExplicit, c.threads, c.repeat, c.hardware);
    EXPECT_EQ(plan.numSegments, c.expectedSegments);
    EXPECT_EQ(plan.autoSegments, c.expectedAuto);
    EXPECT_EQ(console.err(), c.expectedLines);
    // Advice belongs on the error stream, so that standard output stays free for results.
    EXPECT_EQ(console.out(), "");
}

// The automatic count is the smaller of repeat / 1000 and ten per core, but at least 1. 50000
// persons on 4 threads give min(50, 40) = 40, and 7500 on 8 cores give min(7, 80) = 7. A thread
// count above 0 stands in for the cores, text after the digits is ignored, and a null repeat
// counts as 1000.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentPlanTest,
    ::testing::Values(
        // At least 1000 persons per segment, at most ten segments per core.
        PlanCase{"RngStream", -1, false, 4, "50000", 2, 40, true,
                 "  [INFO] Auto-calculated NUM_SEGMENTS=40 (cores=4, repeat=50000, "
                 "min_per_seg=1000)\n"
                 "  [INFO] For exact reproduction on other machines, add: NUM_SEGMENTS=40\n"},
        PlanCase{"RngStream", -1, false, -1, "7500abc", 8, 7, true,
                 "  [INFO] Auto-calculated NUM_SEGMENTS=7 (cores=8, repeat=7500, "
                 "min_per_seg=1000)\n"
                 "  [INFO] For exact reproduction on other machines, add: NUM_SEGMENTS=7\n"},
        PlanCase{"RngStream", -1, false, -1, "500", 8, 1, true,
                 "  [INFO] Auto-calculated NUM_SEGMENTS=1 (cores=8, repeat=500, "
                 "min_per_seg=1000)\n"
                 "  [INFO] For exact reproduction on other machines, add: NUM_SEGMENTS=1\n"},
        PlanCase{"RngStream", -1, false, 2, nullptr, 0, 1, true,
                 "  [INFO] Auto-calculated NUM_SEGMENTS=1 (cores=2, repeat=1000, "
                 "min_per_seg=1000)\n"
                 "  [INFO] For exact reproduction on other machines, add: NUM_SEGMENTS=1\n"},
        // One thread, or another strategy: no automatic count.
        PlanCase{"RngStream", -1, false, 1, "50000", 8, 1, false, ""},
        PlanCase{"MersenneTwister", -1, false, -1, "50000", 8, 1, false, ""},
        PlanCase{"RngStream", 6, true, 1, "5000000", 8, 6, false, ""},
        // Explicit counts with several threads get advice.
        PlanCase{"RngStream", 1, true, -1, "20000", 4, 1, false,
                 "  [WARNING] NUM_SEGMENTS=1 with REPEAT=20000 and NUM_THREADS=-1.\n"
                 "            Single segment means no parallel execution. Consider "
                 "NUM_SEGMENTS=-1\n"
                 "            for auto-calculation, or set NUM_SEGMENTS=20 for better "
                 "performance.\n"},
        PlanCase{"RngStream", 1, true, 2, "10000", 4, 1, false, ""},
        PlanCase{"RngStream", 2, true, 4, "1000000", 4, 2, false,
                 "  [WARNING] NUM_SEGMENTS=2 may be suboptimal for REPEAT=1000000 on 4 cores.\n"
                 "            Consider NUM_SEGMENTS=40 for better load balancing.\n"},
        PlanCase{"RngStream", 4, true, 4, "1000000", 4, 4, false, ""},
        PlanCase{"RngStream", 8, true, 2, nullptr, 4, 8, false, ""}));

}  // namespace
