/*
 * Turns the raw segment setting into a definite count, by one of two routes. An automatic request
 * with the stream strategy and more than one thread is sized from the repeat count and the cores,
 * and returns at once. Otherwise the given count stands, and an explicit one may draw console
 * advice that leaves the plan unchanged.
 */
#include "legacy/segment_plan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/console_print.h"
#include "engine/rng_strategy_names.h"
#include "run/run_plan.h"

namespace {

// Only -1 consults the hardware; an explicit setting is not capped by it, so 8 threads on 4 cores
// count as 8. Zero and other negatives become 1.
int CoresFor(int threads, int hardwareThreads) {
    int counted = threads == -1 ? std::max(hardwareThreads, 1) : threads;
    return std::max(counted, 1);
}

}  // namespace

SegmentPlan PlanSegments(const char* strategy, int segments, bool segmentsExplicit, int threads,
                         const char* repeatText, int hardwareThreads) {
    const bool rngStream = strategy != nullptr && std::strcmp(strategy, kRngStreamStrategy) == 0;
    const bool multiThreaded = threads != 1;
    SegmentPlan plan{segments, false};

    if (rngStream && segments == -1 && multiThreaded) {
        const int cores = CoresFor(threads, hardwareThreads);
        // Without a repeat count the batch counts as one segment's worth of persons.
        const long repeat =
            repeatText != nullptr ? std::atol(repeatText) : kMinPersonsPerAutoSegment;
        plan.numSegments = static_cast<int>(CoreBoundSegmentCount(repeat, cores));
        plan.autoSegments = true;
        PrintError(
            "  [INFO] Auto-calculated NUM_SEGMENTS=%d (cores=%d, repeat=%ld, "
            "min_per_seg=%d)\n",
            plan.numSegments, cores, repeat, static_cast<int>(kMinPersonsPerAutoSegment));
        PrintError("  [INFO] For exact reproduction on other machines, add: NUM_SEGMENTS=%d\n",
                   plan.numSegments);
        return plan;
    }

    // Still -1 here means another strategy or a single thread, so the batch stays in one segment.
    if (plan.numSegments == -1) plan.numSegments = 1;

    if (segmentsExplicit && multiThreaded && rngStream && repeatText != nullptr) {
        const long repeat = std::atol(repeatText);
        const int cores = CoresFor(threads, hardwareThreads);
        // Integer division rounds down, so the suggestion never exceeds the number of full
        // minimum-size segments.
        const long suggestion = std::min(repeat / kMinPersonsPerAutoSegment,
                                         static_cast<long>(cores) * kMaxAutoSegmentsPerCore);
        const int count = plan.numSegments;
        // A count of 1 warns from 10001 repeats. With 4 segments on 8 cores, 400003 repeats divide
        // to 100000 and stay quiet, while 400004 give 100001 and warn.
        if (count == 1 && repeat > 10000) {
            PrintError("  [WARNING] NUM_SEGMENTS=1 with REPEAT=%ld and NUM_THREADS=%d.\n", repeat,
                       threads);
            PrintError(
                "            Single segment means no parallel execution. Consider "
                "NUM_SEGMENTS=-1\n");
            PrintError(
                "            for auto-calculation, or set NUM_SEGMENTS=%d for better "
                "performance.\n",
                static_cast<int>(suggestion));
        } else if (repeat / count > 100000 && count < cores) {
            PrintError(
                "  [WARNING] NUM_SEGMENTS=%d may be suboptimal for REPEAT=%ld on %d "
                "cores.\n",
                count, repeat, cores);
            PrintError("            Consider NUM_SEGMENTS=%d for better load balancing.\n",
                       static_cast<int>(suggestion));
        }
    }
    return plan;
}
