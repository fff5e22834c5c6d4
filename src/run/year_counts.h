// A sink that counts a run's histories by calendar year instead of keeping
// them: per group of persons and age window, the persons alive at the end of
// each year (each lives one life-year in every year from the year of birth to
// the year before death, never past the last simulated year), the current
// smokers among them, and the deaths in the year. Every person counts with a
// weight, exactly (exact_weights.h): the counts of any parts of a run, on any
// number of threads, add up to the counts of the whole run.
#ifndef VELMORA_RUN_YEAR_COUNTS_H
#define VELMORA_RUN_YEAR_COUNTS_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "run/exact_weights.h"
#include "run/run_sink.h"

// What is counted where.
struct YearCountsLayout {
    std::int32_t firstYear = 0;
    std::int32_t years = 0;  // calendar years firstYear .. firstYear + years - 1
    // Age windows [low, high): a person's age in a year is the year minus the
    // year of birth.
    std::vector<std::int32_t> lows, highs;
    std::int32_t groups = 1;

    static constexpr int kMeasures = 3;  // alive, current, deaths
    // The counts, in this order: group, window, measure, year.
    std::size_t Cells() const;
};

// Counts that hold a cell of the layout each, exactly.
using ExactCounts = std::vector<ExactSum>;

class YearCountsSink final : public RunSink {
  public:
    // `group` (a group 0 .. groups - 1 per person of the run) and `weights`
    // (per person, in the units of the run's WeightScale) may be null: one
    // group, weights of 1.
    // Throws std::invalid_argument for a layout too large to count.
    YearCountsSink(YearCountsLayout layout, const std::int32_t* group, const WeightUnits* weights);

    bool WantsCpdByAge() const override { return false; }
    std::unique_ptr<SegmentOutput> Open(std::int64_t segment, std::int64_t firstRow,
                                        std::int64_t count) override;

    // After the run: the counts of every year.
    ExactCounts Counts();

  private:
    class Output;
    ExactCounts* Borrow();
    void GiveBack(ExactCounts* changes);

    YearCountsLayout layout_;
    const std::int32_t* group_;
    const WeightUnits* weights_;
    // Changes of the counts from year to year: one set per segment running at
    // once, taken and given back.
    std::mutex mutex_;
    std::vector<std::unique_ptr<ExactCounts>> sets_;
    std::vector<ExactCounts*> free_;
};

#endif
