// Counting by calendar year gives, for every group, age window and year, the
// persons alive at its end, the current smokers among them and the deaths in
// it, each person with its weight, as a year-by-year walk over the histories of
// the same run finds them; on any number of threads and for parts of a run
// that add up to the whole.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/shared_tables.h"
#include "legacy_test_support.h"
#include "run/history_columns.h"
#include "run/run_segments.h"
#include "run/year_counts.h"

namespace {

SharedTables FixtureTables() {
    const std::string dir = legacy_test::FixtureDir("legacy_random");
    return SharedTables::Load(dir + "/smok/initiation.csv", dir + "/smok/cessation.csv",
                              dir + "/mort/acm.csv", dir + "/smok/cpd.csv");
}

// Persons cycle through three kinds: race 0, sex 0, born 1950; race 1, sex 0, born 1951; race 0,
// sex 1, born 1952. Weights cycle through 1 to 4, so kind and weight together repeat every 12
// persons.
struct Population {
    explicit Population(int n) {
        for (int i = 0; i < n; ++i) {
            race.push_back(i % 3 == 1 ? 1 : 0);
            sex.push_back(i % 3 == 2 ? 1 : 0);
            yearOfBirth.push_back(1950 + i % 3);
            group.push_back(i % 3 == 2 ? 1 : 0);  // by sex
            weight.push_back(1 + i % 4);
        }
    }
    // The rows point into this object's vectors, so it must outlive the run. A nonzero first makes
    // row 0 of the inputs that person, as a part of a run needs.
    RunInputs Inputs(const SharedTables& tables, std::int64_t first = 0) const {
        RunInputs inputs;
        inputs.tables = tables;
        inputs.persons =
            PersonRows{race.data() + first, sex.data() + first, yearOfBirth.data() + first, 1};
        return inputs;
    }
    std::vector<std::int32_t> race, sex, yearOfBirth, group;
    std::vector<double> weight;
};

// Spans 257 years, 1945 to 2201, with three age windows that include their low and exclude their
// high: at 15 a person has left the first window and entered the second.
YearCountsLayout Layout() {
    YearCountsLayout layout;
    layout.firstYear = 1945;     // before the first birth
    layout.years = 2202 - 1945;  // past the last simulated year
    layout.lows = {0, 15, 40};
    layout.highs = {15, 40, INT_MAX};
    layout.groups = 2;
    return layout;
}

// The same counts from the histories, person by person and year by year.
std::vector<double> Walk(const Population& p, const std::vector<std::int32_t>& init,
                         const std::vector<std::int32_t>& cess,
                         const std::vector<std::int32_t>& death, const YearCountsLayout& layout) {
    std::vector<double> counts(layout.Cells(), 0.0);
    // An age of -999 marks an event that never happens. As INT_MAX it lies above every age reached
    // here, so the comparisons below need no special case.
    const auto never = [](std::int32_t age) { return age == -999 ? INT_MAX : age; };
    for (std::size_t i = 0; i < init.size(); ++i) {
        const int born = p.yearOfBirth[i];
        for (int t = layout.firstYear; t < layout.firstYear + layout.years; ++t) {
            const int age = t - born;
            // Death at 70 for a person born in 1950 leaves them alive at the end of 2019; 2020
            // counts the death and no longer the person.
            const bool alive = age >= 0 && age < never(death[i]) && t <= 2200;
            // Starting at 17 and quitting at 30 gives a current smoker at ages 17 to 29.
            const bool current = alive && age >= never(init[i]) && age < never(cess[i]);
            const bool dies = death[i] != -999 && age == death[i];
            for (std::size_t k = 0; k < layout.lows.size(); ++k) {
                if (age < layout.lows[k] || age >= layout.highs[k]) continue;
                // Each group and window holds three runs of years: alive, smokers, deaths. Group
                // 1, window 2, year 1950 gives (1 * 3 + 2) * 3 * 257 + 5 = 3860 for the living,
                // then 4117 for smokers and 4374 for deaths.
                const std::size_t at = ((p.group[i] * layout.lows.size() + k) * 3) * layout.years +
                                       (t - layout.firstYear);
                counts[at] += alive * p.weight[i];
                counts[at + layout.years] += current * p.weight[i];
                counts[at + 2 * layout.years] += dies * p.weight[i];
            }
        }
    }
    return counts;
}

std::vector<double> Values(const ExactCounts& counts, const WeightScale& scale) {
    std::vector<double> values;
    for (const ExactSum& s : counts) values.push_back(scale.ValueOf(s));
    return values;
}

TEST(YearCountsTest, CountsEqualAWalkOverTheHistoriesOfTheSameRun) {
    const SharedTables tables = FixtureTables();
    const int n = 5000;
    const Population persons(n);
    const YearCountsLayout layout = Layout();
    const WeightScale scale(persons.weight.data(), persons.weight.size());
    std::vector<WeightUnits> units;
    for (double w : persons.weight) units.push_back(scale.UnitsOf(w));
    // One segment, seven that cannot be equal in size (5000 = 7 * 714 + 2), and one segment per
    // person.
    for (const std::int64_t segments : {std::int64_t{1}, std::int64_t{7}, std::int64_t{n}}) {
        const RunPlan plan(n, segments, SubstreamRule::OffsetOverCount);
        std::vector<std::int32_t> init(n), cess(n), death(n);
        HistoryColumnsSink histories(AgeColumns{init.data(), cess.data(), death.data()},
                                     CpdFormat::None, nullptr);
        RaiseFailures(RunSegments(plan, persons.Inputs(tables), histories, RunOptions()));
        // The walk is redone for each plan, since the histories it reads come from a run of that
        // same plan.
        const std::vector<double> expected = Walk(persons, init, cess, death, layout);
        double total = 0;
        for (double v : expected) total += v;
        // Without this, two tables full of zeros would pass as equal.
        ASSERT_GT(total, 0.0);
        for (const int threads : {1, 3}) {
            YearCountsSink sink(layout, persons.group.data(), units.data());
            RunOptions options;
            options.threads = threads;
            RaiseFailures(RunSegments(plan, persons.Inputs(tables), sink, options));
            // Exact comparison of doubles works because the weights are small whole numbers, whose
            // sums here stay far below 2^53.
            EXPECT_EQ(Values(sink.Counts(), scale), expected)
                << segments << " segments, " << threads << " threads";
        }
    }
}

TEST(YearCountsTest, PartsOfARunAddUpToTheWholeRun) {
    const SharedTables tables = FixtureTables();
    const int n = 300;
    const Population persons(n);
    const YearCountsLayout layout = Layout();
    // With as many segments as persons, the run can be cut at person 100 and person 250.
    const RunPlan whole(n, n, SubstreamRule::OffsetOverCount);
    YearCountsSink all(layout, persons.group.data(), nullptr);
    RaiseFailures(RunSegments(whole, persons.Inputs(tables), all, RunOptions()));
    const ExactCounts expected = all.Counts();
    std::vector<double> limbs(6 * layout.Cells(), 0.0);
    for (const std::int64_t first : {0, 100, 250}) {
        // The parts hold 100, 150 and 50 persons, starting at 0, 100 and 250, and so cover all 300
        // once.
        const RunPlan part = whole.Part(first, first == 250 ? 50 : first == 100 ? 150 : 100);
        // The groups are shifted by the same offset as the inputs; otherwise persons would be
        // counted in the wrong group.
        YearCountsSink some(layout, persons.group.data() + first, nullptr);
        RaiseFailures(RunSegments(part, persons.Inputs(tables, first), some, RunOptions()));
        const ExactCounts counts = some.Counts();
        for (std::size_t c = 0; c < counts.size(); ++c) {
            double these[6];
            SumToLimbs(counts[c], these);
            // Limbs are added position by position without carrying, so LimbsToSum has to accept
            // limbs that are themselves totals over several parts.
            for (int i = 0; i < 6; ++i) limbs[6 * c + i] += these[i];
        }
    }
    for (std::size_t c = 0; c < expected.size(); ++c) {
        const ExactSum s = LimbsToSum(&limbs[6 * c]);
        // Comparing the limbs instead of converted values leaves no room for a difference hidden
        // by rounding.
        for (int i = 0; i < 3; ++i) ASSERT_EQ(s.limb[i], expected[c].limb[i]) << c;
    }
}

TEST(YearCountsTest, LayoutsThatCannotBeCountedAreRefused) {
    YearCountsLayout none = Layout();
    none.lows.clear();
    none.highs.clear();
    EXPECT_THROW(YearCountsSink(none, nullptr, nullptr), std::invalid_argument);
    YearCountsLayout huge = Layout();
    // 2^20 groups times 3 windows, 3 counts and 257 years is about 2.4 billion cells. The null
    // groups do not matter, as the constructor itself must throw.
    huge.groups = 1 << 20;
    EXPECT_THROW(YearCountsSink(huge, nullptr, nullptr), std::invalid_argument);
}

}  // namespace
