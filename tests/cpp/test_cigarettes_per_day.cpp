/*
 * Tests the yearly choice of a smoker's cigarettes-per-day category, first through the two draw
 * functions alone and then through whole simulated lives. The switch draw is compared with a
 * plainly written coupling, and both draws return how many cumulative sums lie strictly below the
 * uniform u. The later tests set up tables in a CpdRun, simulate one person and read the result
 * from the simulator's public fields, where entry j belongs to age gwInitAge + j. Expected draw
 * counts are part of the contract, because a changed count would shift the random stream for
 * everything drawn afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "engine/cpd_category_draw.h"
#include "engine/smoking_simulator.h"
#include "output_capture.h"
#include "scripted_rng.h"
#include "table_builder.h"

namespace {

// The coupling written out in full: the K x K matrix filled row by row, each cell
// the smaller of what its row and column still have, then the weighted
// cumulative sums of last year's row.
std::vector<double> ReferenceCumulative(const std::vector<double>& a, const std::vector<double>& b,
                                        int prev) {
    const int K = static_cast<int>(a.size());
    std::vector<double> J(K * K, 0.0);
    for (int j = 0; j < K; ++j) {
        for (int k = 0; k < K; ++k) {
            double r = a[j];
            for (int m = 0; m < k; ++m) r -= J[j * K + m];
            double s = b[k];
            for (int m = 0; m < j; ++m) s -= J[m * K + k];
            // The argument order matters for NaN: std::min returns its first argument when the
            // comparison is false, so a NaN in s leaves r, while a NaN in r comes through and is
            // zeroed below.
            double v = std::min(r, s);
            if (v < 0 || std::isnan(v)) v = 0;
            J[j * K + k] = v;
        }
    }
    // A last-year category with probability 0 gets weight 0, which makes its sums all 0 instead of
    // dividing by zero. For a = {1, 0, 0, 0, 0}, b = {0.5, 0.5, 0, 0, 0} and prev = 0 the weight
    // is 1 and the sums are 0.5, 1, 1, 1, 1.
    const double w = a[prev] != 0 ? 1 / a[prev] : 0;
    std::vector<double> S(K);
    double sum = 0.0;
    for (int k = 0; k < K; ++k) {
        // Weighting each cell before adding it is not the same in floating point as weighting the
        // finished sum, and the comparison is exact to the last bit. With an infinite weight a
        // zero cell gives NaN, which then stays in every later sum.
        sum = sum + J[prev * K + k] * w;
        S[k] = sum;
    }
    return S;
}

// Counts over the whole vector rather than stopping at the first sum that is not below u. A NaN
// sum is never counted, and the result can be K, one past the last category.
int CountBelow(const std::vector<double>& S, double u) {
    return static_cast<int>(std::count_if(S.begin(), S.end(), [u](double s) { return s < u; }));
}

// Random distributions with exact zeros, frequent exact ties (eighths), and now
// and then a cell without data (-1), not a number or another odd value.
std::vector<double> RandomDistribution(std::mt19937& gen, int K) {
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const bool eighths = uniform(gen) < 0.4;
    std::vector<double> d(K);
    double total = 0.0;
    for (double& p : d) {
        p = uniform(gen) < 0.2 ? 0.0 : eighths ? double(1 + gen() % 8) : uniform(gen);
        total += p;
    }
    // Eighths are not normalized, so a row may sum to more than one: draws of 8 and 8 become 1.0
    // and 1.0. A total of 0 means every cell was drawn as zero, and the row stays all zero.
    for (double& p : d) p = total > 0 ? (eighths ? p / 8.0 : p / total) : 0.0;
    // The odd values go in after the scaling, so they reach the draw unchanged and do not distort
    // the other cells. A later replacement may hit the same cell as an earlier one.
    if (uniform(gen) < 0.05) d[gen() % K] = kNoData;
    if (uniform(gen) < 0.02) d[gen() % K] = std::nan("");
    // A subnormal probability (its reciprocal weight is infinite), an infinite
    // one and a negative zero.
    if (uniform(gen) < 0.03) d[gen() % K] = uniform(gen) < 0.5 ? 1e-310 : -1e-310;
    if (uniform(gen) < 0.01) d[gen() % K] = HUGE_VAL;
    if (uniform(gen) < 0.02) d[gen() % K] = -0.0;
    return d;
}

TEST(CpdCategoryDraw, SwitchMatchesTheFullCouplingBitForBit) {
    std::mt19937 gen(20240611u);
    for (int trial = 0; trial < 3000; ++trial) {
        // Category counts cycle through 1 to 7, so the single-category case is covered too.
        const int K = 1 + trial % 7;
        const auto a = RandomDistribution(gen, K);
        const auto b = RandomDistribution(gen, K);
        for (int prev = 0; prev < K; ++prev) {
            const auto S = ReferenceCumulative(a, b, prev);
            std::vector<double> probes = {0.0, 0.5, 1.0, 1e-300};
            for (double s : S) {
                probes.push_back(s);
                // Probing each sum and its two neighbouring doubles makes a difference in the last
                // bit of a sum change the count.
                probes.push_back(std::nextafter(s, 2.0));
                probes.push_back(std::nextafter(s, -2.0));
            }
            for (double u : probes) {
                ASSERT_EQ(cpd::SwitchCategory(a.data(), b.data(), K, prev, u), CountBelow(S, u))
                    << "trial " << trial << " prev " << prev << " u " << u;
            }
        }
    }
}

TEST(CpdCategoryDraw, ExamplesOfBothDraws) {
    const double uniform[] = {0.2, 0.2, 0.2, 0.2, 0.2};
    const double certain0[] = {1, 0, 0, 0, 0};
    const double half01[] = {0.5, 0.5, 0, 0, 0};
    const double noData[] = {-1, -1, -1, -1, -1};
    const double zeroAt4[] = {0.25, 0.25, 0.25, 0.25, 0};
    // Cumulative 0.2, 0.4, 0.6..., 0.8, 1: strictly below counts.
    EXPECT_EQ(cpd::MarginalCategory(uniform, 5, 0.5), 2);
    EXPECT_EQ(cpd::MarginalCategory(uniform, 5, 0.2), 0);
    // The sums are -1, -2 and so on, all below 0.5, so the count is 5. The draw functions do not
    // limit it to the last index, 4.
    EXPECT_EQ(cpd::MarginalCategory(noData, 5, 0.5), 5);
    // Everybody in category 0 last year splits half and half.
    EXPECT_EQ(cpd::SwitchCategory(certain0, half01, 5, 0, 0.4), 0);
    EXPECT_EQ(cpd::SwitchCategory(certain0, half01, 5, 0, 0.6), 1);
    // Identical years keep last year's category.
    for (int prev = 0; prev < 5; ++prev) {
        // Equal rows put all mass on the diagonal, so the sums are 0 before prev and 1 from prev
        // on. Any u above 0 and up to 1 therefore counts exactly prev sums.
        EXPECT_EQ(cpd::SwitchCategory(uniform, uniform, 5, prev, 0.999), prev);
        EXPECT_EQ(cpd::SwitchCategory(uniform, uniform, 5, prev, 1e-9), prev);
    }
    // A last-year category without probability gives all-zero sums.
    EXPECT_EQ(cpd::SwitchCategory(zeroAt4, uniform, 5, 4, 1e-300), 5);
    // No sum of 0 is strictly below u = 0, so the count drops from 5 to 0 at exactly this value.
    EXPECT_EQ(cpd::SwitchCategory(zeroAt4, uniform, 5, 4, 0.0), 0);
    EXPECT_EQ(cpd::SwitchCategory(noData, uniform, 5, 4, 0.5), 5);
}

// Born 1950, race 0, sex 0; default table shape (CPD ages 10-99, five categories).
struct CpdRun {
    explicit CpdRun(const TableShape& shape = TableShape()) : tables(shape) { tables.Quiet(); }
    Smoking_Simulator& Run(short yob = 1950) {
        rng = new ScriptedRNG();
        // The simulator reads the builder's tables at each run, so changes made to them after this
        // call still take effect. As tables is declared before sim, it is also destroyed after it.
        sim = tables.Simulator(rng);
        sim->RunSimulationSingle(0, 0, yob, nullptr);
        return *sim;
    }
    TableBuilder tables;
    ScriptedRNG* rng = nullptr;
    std::unique_ptr<Smoking_Simulator> sim;
};

TEST(CigarettesPerDay, QuitterSwitchesCategoriesAndAveragesOverSmokingYears) {
    CpdRun run;
    run.tables.Initiation(15, 1.0).Cessation(20, 1.0);
    run.tables.CPD(15, {0, 0, 1, 0, 0});
    for (int age = 16; age <= 99; ++age) run.tables.CPD(age, {0, 0, 0, 1, 0});
    Smoking_Simulator& sim = run.Run();
    ASSERT_EQ(sim.gwInitAge, 15);
    ASSERT_EQ(sim.gwCessAge, 20);
    EXPECT_EQ(sim.gpCPDByAge, sim.gdCPDByAge);
    const double expected[] = {20, 30, 30, 30, 30, 30};
    for (int j = 0; j < 6; ++j) EXPECT_EQ(sim.gdCPDByAge[j], expected[j]) << j;
    // Both the starting and the quitting year count as smoking years: ages 15 to 20 are six years,
    // and 20 + 5 * 30 = 170.
    EXPECT_EQ(sim.gdAvgCPD, 170.0 / 6.0);
    // The 85 draws are one for each age from 15 to 99, so drawing goes on after the person quits
    // at 20. The other 19 also occur when no CPD age is drawn at all.
    EXPECT_EQ(run.rng->Draws().individual, 85 + 19);
}

TEST(CigarettesPerDay, NeverQuitterListsUpToAge99AndResetsTheRest) {
    CpdRun run;
    run.tables.Initiation(12, 1.0).AllCPD({0, 1, 0, 0, 0});
    Smoking_Simulator& sim = run.Run();
    for (int j = 0; j < 88; ++j) ASSERT_EQ(sim.gdCPDByAge[j], 10.0) << j;
    for (int j = 88; j < 100; ++j) ASSERT_EQ(sim.gdCPDByAge[j], kCPDNotFilled) << j;
    // The sum holds only the 88 listed years of 10, but the divisor counts every year from 1962 to
    // 2200.
    EXPECT_EQ(sim.gdAvgCPD, 880.0 / 239.0);  // 239 smoking years up to 2200
}

TEST(CigarettesPerDay, MissingDataAndEmptyLastYearCategoryGiveTheTopCategory) {
    // Each row: the distributions at ages 15 and 16 (u = 0.5 for every draw).
    const struct {
        const char* name;
        std::vector<double> age15, age16;
    } cases[] = {
        // 15: every cumulative sum lies below u; 16: last year's category holds
        // -1, so every conditional sum stays 0.
        {"no data", {-1, -1, -1, -1, -1}, {0.2, 0.2, 0.2, 0.2, 0.2}},
        // 15: the sums reach only 0.2, so the top category is taken although it
        // has no probability; 16: A[prev] = 0 gives all-zero conditional sums.
        {"empty last-year category", {0.2, 0, 0, 0, 0}, {0.2, 0.2, 0.2, 0.2, 0.2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CpdRun run;
        run.tables.Initiation(15, 1.0).Cessation(16, 1.0).CPD(15, c.age15).CPD(16, c.age16);
        Smoking_Simulator& sim = run.Run();
        // All five sums lie below 0.5, so the count of 5 is limited to index 4, worth 40
        // cigarettes.
        EXPECT_EQ(sim.gdCPDByAge[0], 40.0);
        EXPECT_EQ(sim.gdCPDByAge[1], 40.0);
    }
}

TEST(CigarettesPerDay, ATableStartingAfterInitiationDrawsItsFirstAgeFromItsDistribution) {
    TableShape shape;
    shape.minCPDAge = 20;
    CpdRun run(shape);
    run.tables.Initiation(15, 1.0).Cessation(22, 1.0);
    run.tables.CPD(20, {0, 0, 0, 1, 0}).CPD(21, {0, 0, 0, 0, 1}).CPD(22, {0, 0, 0, 0, 1});
    Smoking_Simulator& sim = run.Run();
    // Ages 15 to 19 precede the table and take the category drawn at 20. They use up no draws,
    // which leaves 80 for ages 20 to 99.
    const double expected[] = {30, 30, 30, 30, 30, 30, 40, 40};  // ages 15-22
    for (int j = 0; j < 8; ++j) EXPECT_EQ(sim.gdCPDByAge[j], expected[j]) << j;
    EXPECT_EQ(run.rng->Draws().individual, 80 + 19);
}

TEST(CigarettesPerDay, NothingIsWrittenPastTheHundredEntries) {
    TableShape shape;
    shape.maxCessAge = 150;
    shape.maxMortAge = 150;
    shape.maxCPDAge = 150;
    CpdRun run(shape);
    run.tables.Initiation(10, 1.0).Cessation(130, 1.0);
    Smoking_Simulator& sim = run.Run(1900);
    // Smoking from 10 to 130 covers 121 years, while the array ends at entry 99, which is age 109.
    // A write for age 110 or later would land in the members behind it.
    ASSERT_EQ(sim.gwCessAge, 130);
    // The members after the entries are intact, and all 121 years count.
    EXPECT_EQ(sim.gdAvgCPD, 3.0);
    EXPECT_EQ(sim.giInitRaceStride, run.tables.Record()->giInitRaceStride);
    EXPECT_EQ(sim.giInitSexStride, run.tables.Record()->giInitSexStride);
    for (int j = 0; j < 100; ++j) ASSERT_EQ(sim.gdCPDByAge[j], 3.0) << j;
    const std::string line = WrittenTo([&](FILE* f) { sim.WriteAsData(f); });
    // The tail compared is 10 characters long, counting the line break.
    EXPECT_EQ(line.substr(line.size() - 10), ";99;3.00;\n");
}

TEST(CigarettesPerDay, ANeverQuitterStartingAfter99HasOnlyResetEntries) {
    TableShape shape;
    shape.maxInitAge = 120;
    CpdRun run(shape);
    run.tables.Initiation(105, 1.0);
    Smoking_Simulator& sim = run.Run(1900);
    ASSERT_EQ(sim.gwInitAge, 105);
    for (int j = 0; j < 100; ++j) ASSERT_EQ(sim.gdCPDByAge[j], kCPDNotFilled) << j;
    EXPECT_EQ(sim.gdAvgCPD, 0.0);
    // With no age from 105 up to 99 to fill, not one CPD uniform is drawn.
    EXPECT_EQ(run.rng->Draws().individual, 19);
}

TEST(CigarettesPerDay, ANeverSmokerLeavesThePreviousSmokersEntries) {
    CpdRun run;
    run.tables.Initiation(12, 1.0).AllCPD({0, 0, 0, 0, 1});
    Smoking_Simulator& sim = run.Run();
    ASSERT_EQ(sim.gwInitAge, 12);
    run.tables.Initiation(12, 0.0);
    sim.RunSimulationSingle(0, 0, 1950, nullptr);
    EXPECT_EQ(sim.gwInitAge, kNotApplicable);
    EXPECT_EQ(sim.gdAvgCPD, 0.0);
    // Entries are only rewritten for smokers, so a reader has to check gwInitAge before using
    // them. These are the first person's values for ages 12 and 99.
    EXPECT_EQ(sim.gdCPDByAge[0], 40.0);
    EXPECT_EQ(sim.gdCPDByAge[87], 40.0);
    EXPECT_EQ(sim.gdCPDByAge[88], kCPDNotFilled);
}

TEST(CigarettesPerDay, IsRefusedForANeverSmoker) {
    ConsoleCapture console;
    CpdRun run;
    Smoking_Simulator& sim = run.Run();
    // The quiet tables start nobody, which provides the never-smoker this test needs.
    ASSERT_EQ(sim.gwInitAge, kNotApplicable);
    try {
        sim.CalcCigarettesPerDaySwitch();
        FAIL() << "no exception";
    } catch (const SimException& e) {
        // The call path leaves out the "Switch" of the method's name, and both texts are compared
        // exactly.
        EXPECT_STREQ(e.GetCallPath(), "Error|CalcCigarettesPerDay()");
        EXPECT_STREQ(e.GetMessage(),
                     "CalcCigarettesPerDay should not be called for \nindividuals that do not "
                     "initiate smoking.\n");
    }
}

// Simulators in different threads keep their own scratch space, even with
// tables of different category counts.
TEST(CigarettesPerDay, ThreadsDoNotShareScratchSpace) {
    TableShape wide;
    wide.categories = 7;
    TableBuilder narrowTables, wideTables(wide);
    narrowTables.Quiet().Initiation(12, 1.0).AllCPD({0.1, 0.2, 0.3, 0.2, 0.2});
    wideTables.Quiet().Initiation(12, 1.0).AllCPD({0.1, 0.1, 0.1, 0.1, 0.2, 0.2, 0.2});
    auto simulate = [](TableBuilder& tables, double* avg) {
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        auto* rng = new ScriptedRNG();
        // One value for each draw of 200 persons: 88 for ages 12 to 99 plus the 19 others make 107
        // per person. The fixed seed gives the lone and the threaded run the same script.
        for (int i = 0; i < 200 * 107; ++i) rng->Script(ScriptedRNG::kIndividual, {u(gen)});
        auto sim = tables.Simulator(rng);
        *avg = 0;
        for (int person = 0; person < 200; ++person) {
            sim->RunSimulationSingle(0, 0, 1950, nullptr);
            *avg += sim->gdAvgCPD;
        }
    };
    double narrowAlone, wideAlone, narrowThreaded, wideThreaded;
    simulate(narrowTables, &narrowAlone);
    simulate(wideTables, &wideAlone);
    // std::thread copies its arguments, so std::ref is needed to pass the builder itself. Each
    // thread has its own builder, and the results are read only after both joins.
    std::thread a(simulate, std::ref(narrowTables), &narrowThreaded);
    std::thread b(simulate, std::ref(wideTables), &wideThreaded);
    a.join();
    b.join();
    EXPECT_EQ(narrowThreaded, narrowAlone);
    EXPECT_EQ(wideThreaded, wideAlone);
    // If both tables gave the same average, the two checks above could not reveal a mix-up between
    // the threads.
    EXPECT_NE(narrowAlone, wideAlone);
}

}  // namespace
