// The category switch remembered for the next person with the same CPD rows:
// its thresholds count below every u as the coupling does and its walk steps as
// they count, runs draw the same with and without it whatever the order of
// persons, and every CPD table a loader reads gets a serial of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/cpd_category_draw.h"
#include "engine/cpd_switch_memo.h"
#include "rng/mersenne_twister_rng.h"
#include "table_builder.h"
#include "table_test_support.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");
constexpr double kSub = 4.9406564584124654e-324;

// u at 0, 1, the extremes, NaN, and at and on both sides of every threshold.
std::vector<double> Probes(const double* thresholds, int n) {
    std::vector<double> u = {0.0,
                             -0.0,
                             1.0,
                             0.5,
                             kSub,
                             -kSub,
                             1e-300,
                             kInf,
                             -kInf,
                             kNaN,
                             std::nextafter(1.0, 0.0),
                             std::nextafter(1.0, 2.0)};
    for (int k = 0; k < n; ++k) {
        u.push_back(thresholds[k]);
        u.push_back(std::nextafter(thresholds[k], kInf));
        u.push_back(std::nextafter(thresholds[k], -kInf));
    }
    return u;
}

// A stream that gives the same value every time.
struct SameDraw {
    double u;
    double Next() const { return u; }
};

// Every last category of the switch from `a` to `b`: the thresholds count below
// each probe exactly as SwitchCategory does, and the memo's walk takes the step
// the count gives, limited to the last category.
void ExpectThresholdsMatch(const std::vector<double>& a, const std::vector<double>& b,
                           const std::string& what) {
    const int n = static_cast<int>(a.size());
    std::vector<double> rows(a);
    rows.insert(rows.end(), b.begin(), b.end());
    cpd::SwitchMemo memo;
    memo.Begin(1, rows.data(), 2, n);  // remembers the rows from the next person on
    cpd::SwitchMemo::Rows* remembered = memo.Begin(1, rows.data(), 2, n);
    ASSERT_NE(remembered, nullptr) << what;
    std::vector<double> t(n);
    for (int c = 0; c < n; ++c) {
        cpd::SwitchThresholds(a.data(), b.data(), n, c, t.data());
        for (double u : Probes(t.data(), n)) {
            const int count = cpd::CountBelow(t.data(), n, u);
            ASSERT_EQ(count, cpd::SwitchCategory(a.data(), b.data(), n, c, u))
                << what << ", last category " << c << ", u " << u;
            SameDraw draw{u};
            int categories[2] = {c, -1};
            remembered->Walk(0, 1, c, draw, categories);
            ASSERT_EQ(categories[1], std::min(count, n - 1))
                << what << ", walk from category " << c << ", u " << u;
        }
    }
}

// Distributions with exact zeros, ties, missing cells and odd values.
std::vector<double> RandomRow(std::mt19937& gen, int n) {
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double odd[] = {0.0, -0.0, kSub, -kSub, 1e-310, kNaN, kInf, -kInf, kNoData, 0.6, 1.0};
    const bool eighths = uniform(gen) < 0.4;
    std::vector<double> row(n);
    for (double& p : row) {
        const double r = uniform(gen);
        p = r < 0.1   ? odd[gen() % (sizeof odd / sizeof odd[0])]
            : r < 0.3 ? 0.0
            : eighths ? static_cast<double>(1 + gen() % 8) / 8.0
                      : uniform(gen);
    }
    return row;
}

TEST(CpdSwitchMemoTest, ThresholdsCountBelowAsTheCouplingForAdversarialRows) {
    const struct {
        const char* name;
        std::vector<double> a, b;
    } cases[] = {
        {"uniform years", {0.2, 0.2, 0.2, 0.2, 0.2}, {0.2, 0.2, 0.2, 0.2, 0.2}},
        {"all zero", {0, 0, 0}, {0, 0, 0}},
        {"negative zeros", {-0.0, 0.5, -0.0, 0.5}, {0.5, -0.0, 0.5, -0.0}},
        {"subnormal last year", {kSub, 1.0 - kSub, 0}, {0.3, 0.3, 0.4}},
        {"subnormal this year", {0.5, 0.5, 0}, {kSub, 0.5, 0.5}},
        {"not a number", {0.5, kNaN, 0.5}, {kNaN, 0.5, 0.5}},
        {"infinities", {kInf, 0.5, 0.5}, {0.5, kInf, -kInf}},
        {"no data", {kNoData, kNoData, kNoData}, {0.2, 0.3, 0.5}},
        {"sums above one", {0.6, 0.6, 0.6, 0.6}, {0.9, 0.9, 0.1, 0.1}},
        {"equal cumulative values", {0.25, 0.25, 0.25, 0.25}, {0.5, 0, 0, 0.5}},
        {"negative probabilities", {-0.5, 1.0, 0.5}, {0.5, -0.25, 0.75}},
        {"one category", {1.0}, {0.3}},
        {"eight categories",
         {0.125, 0.125, 0.125, 0.125, 0.125, 0.125, 0.125, 0.125},
         {0, 0.25, 0, 0.25, 0, 0.25, 0, 0.25}},
    };
    for (const auto& c : cases) ExpectThresholdsMatch(c.a, c.b, c.name);
}

TEST(CpdSwitchMemoTest, ThresholdsCountBelowAsTheCouplingForRandomRows) {
    std::mt19937 gen(1729u);
    for (int trial = 0; trial < 4000; ++trial) {
        const int n = 1 + trial % 8;
        ExpectThresholdsMatch(RandomRow(gen, n), RandomRow(gen, n),
                              "trial " + std::to_string(trial));
    }
}

// A record of random CPD rows (three cohorts), the other tables quiet except
// that everybody starts at 12 and some quit.
struct RandomCpdTables {
    explicit RandomCpdTables(short categories, unsigned seed) {
        TableShape shape;
        shape.categories = categories;
        shape.cohorts = {{1900, 1949}, {1950, 1999}, {2000, 2100}};
        builder = std::make_unique<TableBuilder>(shape);
        builder->Quiet().Initiation(12, 1.0).AllCessation(0.02);
        std::mt19937 gen(seed);
        for (int c = 0; c < 3; ++c) {
            for (int age = shape.minCPDAge; age <= shape.maxCPDAge; ++age) {
                builder->CPD(age, RandomRow(gen, categories), c);
            }
        }
    }
    std::unique_ptr<TableBuilder> builder;
};

// What a person's run gives.
struct History {
    short init, cess;
    double average;
    std::vector<double> byAge;

    bool operator==(const History& o) const {
        return init == o.init && cess == o.cess &&
               std::memcmp(&average, &o.average, sizeof average) == 0 &&
               std::memcmp(byAge.data(), o.byAge.data(), byAge.size() * sizeof(double)) == 0;
    }
};

// Persons in runs of one cohort of varying length over six different CPD rows
// (two sexes, three cohorts), more than are remembered at once: rows are
// remembered, reused and replaced.
std::vector<History> Run(RandomCpdTables& tables) {
    auto* rng = new MersenneTwisterRNG();
    rng->initialize(11u, 12u, 13u, 14u);
    auto sim = tables.builder->Simulator(rng);
    std::mt19937 gen(3u);
    short yob = 1900;
    short sex = 0;
    std::vector<History> histories;
    for (int person = 0; person < 1500; ++person) {
        if (gen() % 4 == 0) {
            yob = static_cast<short>(1900 + gen() % 150);
            sex = static_cast<short>(gen() % 2);
        }
        sim->RunSimulationSingle(0, sex, yob, nullptr);
        histories.push_back(
            {sim->gwInitAge, sim->gwCessAge, sim->gdAvgCPD,
             std::vector<double>(sim->gdCPDByAge, sim->gdCPDByAge + kCPDByAgeEntries)});
    }
    return histories;
}

// Many persons on the same random tables, once with a serial (the memo serves
// every person whose rows are the previous person's) and once without: the same
// cigarettes per day, bit for bit. (The memo belongs to the thread, so the two
// runs go one after the other.)
void ExpectSameRuns(short categories) {
    RandomCpdTables with(categories, 7u), without(categories, 7u);
    with.builder->Record()->giCPDTableSerial = NewCPDTableSerial();
    const std::vector<History> remembered = Run(with);
    const std::vector<History> coupled = Run(without);
    for (std::size_t person = 0; person < coupled.size(); ++person) {
        ASSERT_TRUE(remembered[person] == coupled[person]) << "person " << person;
    }
}

TEST(CpdSwitchMemoTest, RunsDrawTheSameWithAndWithoutIt) {
    ExpectSameRuns(5);
    ExpectSameRuns(2);
    ExpectSameRuns(9);  // more categories than it remembers: always coupled
}

TEST(CpdSwitchMemoTest, EveryLoadedCpdTableHasASerialOfItsOwn) {
    table_test::ConsoleCapture console;
    table_test::ScratchDir dir;
    auto sim = table_test::WithTinyInitiation();
    const std::string cpd = table_test::FixtureSet("tiny").cpd;
    sim->LoadCPDFile(cpd.c_str());
    const unsigned long long first = sim->giCPDTableSerial;
    EXPECT_NE(first, 0u);
    sim->LoadCPDFile(cpd.c_str());
    EXPECT_NE(sim->giCPDTableSerial, 0u);
    EXPECT_NE(sim->giCPDTableSerial, first);

    const std::string bad = dir.Write(
        "bad.csv",
        "RACE,SEX,START_YOB,END_YOB,AGE,C1,C2\n0,0,1952,1952,30,.5,.5\n0,7,1952,1952,31,.5,.5\n");
    const table_test::Thrown thrown = table_test::Catch([&] { sim->LoadCPDFile(bad.c_str()); });
    EXPECT_TRUE(thrown.thrown);
    // The new table is half read: nothing may be remembered of it.
    EXPECT_EQ(sim->giCPDTableSerial, 0u);
}

}  // namespace
