/*
 * Checks how a run is cut and works out part sizes and automatic segment counts. A part copies the
 * whole plan and changes only first_ and count_, so its spans and substream steps stay those of
 * the whole run.
 */
#include "run/run_plan.h"

#include <algorithm>
#include <stdexcept>

RunPlan::RunPlan(std::int64_t persons, std::int64_t segments, SubstreamRule rule)
    : persons_(persons), segments_(segments), rule_(rule), count_(segments) {
    if (persons < 0 || segments < 1) {
        throw std::invalid_argument("A run needs persons (0 or more) and at least one segment");
    }
}

RunPlan RunPlan::Part(std::int64_t first, std::int64_t count) const {
    // Subtracting avoids an overflow of first + count. Of 10 segments, 3 from segment 8 on are
    // refused, as 8 > 7.
    if (first < 0 || count < 1 || first > segments_ - count) {
        throw std::invalid_argument("Segments " + std::to_string(first) + " to " +
                                    std::to_string(first + count - 1) + " are not segments of " +
                                    "a run of " + std::to_string(segments_) + " segments");
    }
    RunPlan part = *this;
    part.first_ = first;
    part.count_ = count;
    return part;
}

std::int64_t RunPlan::PartPersons() const {
    const SegmentSpan last = Span(first_ + count_ - 1);
    return last.offset + last.count - FirstPerson();
}

long long CoreBoundSegmentCount(long long persons, int cores) {
    const long long base =
        persons > kMinPersonsPerAutoSegment - 1 ? persons / kMinPersonsPerAutoSegment : 1;
    // 25000 persons allow 25 segments, but one core caps them at 10.
    return std::min(base, static_cast<long long>(std::max(cores, 1)) * kMaxAutoSegmentsPerCore);
}

std::int64_t PersonBoundSegmentCount(std::int64_t persons) {
    // Rounds up: 8193 persons make 2 segments.
    return std::max<std::int64_t>(1, (persons + kPersonsPerSegment - 1) / kPersonsPerSegment);
}
