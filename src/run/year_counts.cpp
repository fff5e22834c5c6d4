/*
 * Counts persons as changes rather than totals: a weight is added in the year a span begins and
 * taken off where it ends, so a long life costs two updates per series instead of one per year.
 * Open lends each segment a set of changes that no other running segment touches, and the Output's
 * destructor returns it. Counts adds the sets and sums the changes up without locking, so it may
 * run only after every Output is gone.
 */
#include "run/year_counts.h"

#include <algorithm>
#include <stdexcept>

#include "engine/smoking_simulator.h"

namespace {

// A set of counts above this many cells (24 bytes each, one set per thread)
// is refused: a finer grouping than any table can show.
constexpr std::size_t kMostCells = std::size_t{1} << 21;

constexpr int kAlive = 0;
constexpr int kCurrent = 1;
constexpr int kDeaths = 2;

// "Never" for an age that is -999.
std::int64_t OrNever(short age) {
    // Large enough to lose against a real age in a min, small enough that adding a year of birth
    // cannot overflow.
    return age == kNotApplicable ? INT64_MAX / 4 : static_cast<std::int64_t>(age);
}

}  // namespace

std::size_t YearCountsLayout::Cells() const {
    return static_cast<std::size_t>(groups) * lows.size() * kMeasures *
           static_cast<std::size_t>(years);
}

class YearCountsSink::Output final : public SegmentOutput {
  public:
    Output(YearCountsSink& sink, ExactCounts* changes) : sink_(sink), changes_(changes) {}
    ~Output() override {
        if (changes_ != nullptr) sink_.GiveBack(changes_);
    }

    bool Take(std::int64_t row, const PersonHistory& h) override {
        const YearCountsLayout& layout = sink_.layout_;
        const WeightUnits w = sink_.weights_ != nullptr ? sink_.weights_[row] : WeightUnits{1, 0};
        const std::int64_t group = sink_.group_ != nullptr ? sink_.group_[row] : 0;
        const std::int64_t born = h.person.yearOfBirth;
        const std::int64_t death = OrNever(h.deathAge);
        // Alive until death, or the end of the last simulated year.
        const std::int64_t gone = std::min<std::int64_t>(death, wSIM_CUTOFF_YEAR - born + 1);
        const std::int64_t init = OrNever(h.initiationAge);
        const std::int64_t smokedUntil = std::min(OrNever(h.cessationAge), gone);
        const std::size_t windows = layout.lows.size();
        for (std::size_t k = 0; k < windows; ++k) {
            const std::int64_t low = layout.lows[k];
            const std::int64_t high = layout.highs[k];
            // With 4 windows and 50 years, group 1 and window 2 start at cell (1 * 4 + 2) * 3 * 50
            // = 900; their current smokers follow at 950 and their deaths at 1000.
            ExactSum* series =
                changes_->data() + ((group * windows + k) * YearCountsLayout::kMeasures) *
                                       static_cast<std::size_t>(layout.years);
            // Clips an age span to the window and shifts it to calendar years. Someone born in
            // 1950 and gone at 72 fills the window [40, 50) from 1990 up to, but not including,
            // 2000.
            const auto count = [&](int measure, std::int64_t start, std::int64_t end) {
                Span(series + measure * layout.years, born + std::max(start, low),
                     born + std::min(end, high), w);
            };
            count(kAlive, 0, gone);
            count(kCurrent, init, smokedUntil);
            if (death != OrNever(kNotApplicable)) count(kDeaths, death, death + 1);
        }
        return false;
    }

    std::unique_ptr<StagedPiece> Finish() override { return nullptr; }

  private:
    // Calendar years [from, to) of the series, as changes from year to year.
    void Span(ExactSum* series, std::int64_t from, std::int64_t to, WeightUnits w) const {
        const std::int64_t first = sink_.layout_.firstYear;
        const std::int64_t years = sink_.layout_.years;
        const std::int64_t a = std::max<std::int64_t>(from - first, 0);
        const std::int64_t b = std::min<std::int64_t>(to - first, years);
        if (a >= b) return;
        series[a].Add(w);
        // A span that lasts through the final year needs no end mark: cell `years` would already
        // be the first of the next series, or past the vector.
        if (b < years) series[b].Subtract(w);
    }

    YearCountsSink& sink_;
    ExactCounts* changes_;
};

YearCountsSink::YearCountsSink(YearCountsLayout layout, const std::int32_t* group,
                               const WeightUnits* weights)
    : layout_(std::move(layout)), group_(group), weights_(weights) {
    // Tested before Cells(), which would turn a negative number into a huge size.
    if (layout_.years < 0 || layout_.groups < 1 || layout_.lows.empty() ||
        layout_.lows.size() != layout_.highs.size()) {
        throw std::invalid_argument("year counts need years, groups and age windows");
    }
    if (layout_.Cells() > kMostCells) {
        throw std::invalid_argument(
            "the counts by group, age group and year would take more than " +
            std::to_string(kMostCells) + " cells: fewer groups, age groups or years");
    }
}

ExactCounts* YearCountsSink::Borrow() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) {
        // Sets are held by pointer, so growing sets_ leaves those lent to other threads where they
        // are.
        sets_.push_back(std::make_unique<ExactCounts>(layout_.Cells()));
        return sets_.back().get();
    }
    ExactCounts* changes = free_.back();
    free_.pop_back();
    return changes;
}

// The set is not cleared: the next borrower adds to what it holds, and Counts needs it all.
void YearCountsSink::GiveBack(ExactCounts* changes) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(changes);
}

std::unique_ptr<SegmentOutput> YearCountsSink::Open(std::int64_t, std::int64_t, std::int64_t) {
    return std::make_unique<Output>(*this, Borrow());
}

ExactCounts YearCountsSink::Counts() {
    ExactCounts counts(layout_.Cells());
    for (const std::unique_ptr<ExactCounts>& changes : sets_) {
        for (std::size_t i = 0; i < counts.size(); ++i) counts[i].Add((*changes)[i]);
    }
    // Each series of `years` changes becomes its running sums.
    const std::size_t years = static_cast<std::size_t>(layout_.years);
    // Changes of +1, 0, 0, -1, 0 become 1, 1, 1, 0, 0; t must rise, as each sum builds on the
    // finished one before it. With 0 years there are no cells, so the loop with its step of zero
    // never runs.
    for (std::size_t start = 0; start < counts.size(); start += years) {
        for (std::size_t t = 1; t < years; ++t) counts[start + t].Add(counts[start + t - 1]);
    }
    return counts;
}
