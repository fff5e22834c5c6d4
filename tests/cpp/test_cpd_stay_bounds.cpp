// The stay bounds of the category switch: every uniform they hold leaves the
// smoker in last year's category exactly as the coupling does, those clearly
// between the thresholds around it are held, walks and whole runs (threads at
// once included) draw the same with and without them, and every CPD table a
// loader reads gets them from its final cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/cpd_category_draw.h"
#include "engine/cpd_stay_bounds.h"
#include "rng/mersenne_twister_rng.h"
#include "table_builder.h"
#include "table_test_support.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");
constexpr double kSub = 4.9406564584124654e-324;

// u at 0, 1, the extremes, NaN, and at and on both sides of every threshold and
// of both bounds (as doubles, and one float step on).
std::vector<double> Probes(const double* thresholds, int n, const float* bounds) {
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
    auto around = [&u](double x) {
        u.push_back(x);
        u.push_back(std::nextafter(x, kInf));
        u.push_back(std::nextafter(x, -kInf));
    };
    for (int k = 0; k < n; ++k) around(thresholds[k]);
    for (int b = 0; b < 2; ++b) {
        around(bounds[b]);
        around(std::nextafter(bounds[b], HUGE_VALF));
        around(std::nextafter(bounds[b], -HUGE_VALF));
    }
    return u;
}

// Every last category of the switch from `a` to `b`: a u the bounds hold gives
// that category, and a u clearly inside the thresholds around it (ascending
// ones, more than a float's rounding away from both) is held. The thresholds
// are those the coupling counts below.
void ExpectBoundsSound(const std::vector<double>& a, const std::vector<double>& b,
                       const std::string& what) {
    const int n = static_cast<int>(a.size());
    std::vector<double> t(n);
    for (int p = 0; p < n; ++p) {
        cpd::SwitchThresholds(a.data(), b.data(), n, p, t.data());
        float bounds[2];
        cpd::StayBounds(a.data(), b.data(), n, p, bounds);
        for (double u : Probes(t.data(), n, bounds)) {
            const int coupled = cpd::SwitchCategory(a.data(), b.data(), n, p, u);
            ASSERT_EQ(coupled, static_cast<int>(std::count_if(t.begin(), t.end(),
                                                              [u](double x) { return x < u; })))
                << what << ", last category " << p << ", u " << u;
            if (bounds[0] < u && u <= bounds[1]) {
                ASSERT_EQ(std::min(coupled, n - 1), p)
                    << what << ", last category " << p << ", u " << u;
            }
        }
        const bool ascending =
            std::is_sorted(t.begin(), t.end()) &&
            std::none_of(t.begin(), t.end(), [](double x) { return std::isnan(x); });
        const double below = p == 0 ? 0.0 : t[p - 1];
        const double atOrAbove = p == n - 1 ? 1.0 : t[p];
        if (ascending && std::isfinite(below) && std::isfinite(atOrAbove) &&
            atOrAbove - below > 1e-6 * std::max(1.0, std::fabs(atOrAbove))) {
            const double inside = below + (atOrAbove - below) / 2;
            EXPECT_TRUE(bounds[0] < inside && inside <= bounds[1])
                << what << ", last category " << p << ": " << inside << " not held by ("
                << bounds[0] << ", " << bounds[1] << "]";
        }
    }
}

// Distributions with exact zeros, ties, missing cells and odd values.
std::vector<double> RandomRow(std::mt19937& gen, int n) {
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double odd[] = {0.0,   -0.0,    kSub, -kSub, 1e-310, kNaN,   kInf,
                          -kInf, kNoData, 0.6,  1.0,   1e300,  -1e300, 1e-40};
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

TEST(CpdStayBoundsTest, HoldOnlyUniformsThatStayForAdversarialRows) {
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
        {"beyond the floats", {1e300, 1e300}, {1e-300, 2e300}},
        {"thresholds a float apart", {0.5, 0.5}, {0.5 + 1e-9, 0.5 - 1e-9}},
        {"equal cumulative values", {0.25, 0.25, 0.25, 0.25}, {0.5, 0, 0, 0.5}},
        {"negative probabilities", {-0.5, 1.0, 0.5}, {0.5, -0.25, 0.75}},
        {"one category", {1.0}, {0.3}},
        {"eight categories",
         {0.125, 0.125, 0.125, 0.125, 0.125, 0.125, 0.125, 0.125},
         {0, 0.25, 0, 0.25, 0, 0.25, 0, 0.25}},
    };
    for (const auto& c : cases) ExpectBoundsSound(c.a, c.b, c.name);
}

TEST(CpdStayBoundsTest, HoldOnlyUniformsThatStayForRandomRows) {
    std::mt19937 gen(1729u);
    for (int trial = 0; trial < 4000; ++trial) {
        const int n = 1 + trial % 8;
        ExpectBoundsSound(RandomRow(gen, n), RandomRow(gen, n), "trial " + std::to_string(trial));
    }
}

// A stream of given values, in turn.
struct Scripted {
    const std::vector<double>& values;
    std::size_t next = 0;
    double Next() { return values[next++]; }
};

// Stay bounds for the walk of a test: every age's worked out, none, or some
// left as being worked out by another thread (a walk couples those ages).
struct WalkBounds {
    WalkBounds(const std::vector<double>& rows, int ages, int n, std::mt19937& gen)
        : bounds(2 * ages * n), states(ages * n), expected(2 * ages * n) {
        const int kind = static_cast<int>(gen() % 3);
        for (int p = 0; p < n; ++p) {
            for (int i = 1; i < ages; ++i) {
                const int pair = p * ages + i;
                cpd::StayBounds(&rows[(i - 1) * n], &rows[i * n], n, p, &expected[2 * pair]);
                unsigned char state = cpd::kNotWorkedOut;
                if (kind == 1) {
                    state = cpd::kWorkedOut;
                    bounds[2 * pair] = expected[2 * pair];
                    bounds[2 * pair + 1] = expected[2 * pair + 1];
                } else if (kind == 2 && gen() % 2 == 0) {
                    // Half written: bounds that would keep every smoker where they are.
                    state = cpd::kBeingWorkedOut;
                    bounds[2 * pair] = -HUGE_VALF;
                    bounds[2 * pair + 1] = HUGE_VALF;
                }
                states[pair].store(state);
            }
        }
    }
    cpd::RowSetBounds Set() { return {bounds.data(), states.data()}; }

    std::vector<float> bounds;
    std::vector<std::atomic<unsigned char>> states;
    std::vector<float> expected;  // every pair's, as StayBounds gives it
};

// Walks over random rows from every first age and category, by the bounds and
// by coupling each age: the same categories. Half the uniforms sit at a
// threshold or a bound, or one step from it. The ages a walk works out get the
// bounds of their rows; those being worked out elsewhere are left alone.
TEST(CpdStayBoundsTest, WalksStepAsTheCoupling) {
    std::mt19937 gen(99u);
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 1 + trial % 8;
        const int ages = 12;
        std::vector<double> rows;
        for (int i = 0; i < ages; ++i) {
            const std::vector<double> row = RandomRow(gen, n);
            rows.insert(rows.end(), row.begin(), row.end());
        }
        WalkBounds walkBounds(rows, ages, n, gen);
        const std::vector<float>& bounds = walkBounds.expected;
        for (int first = 0; first < ages - 1; ++first) {
            const int start = static_cast<int>(gen() % n);
            std::vector<double> u;
            std::vector<int> expected(ages, -1);
            int previous = start;
            for (int i = first + 1; i < ages; ++i) {
                double t[8];
                cpd::SwitchThresholds(&rows[(i - 1) * n], &rows[i * n], n, previous, t);
                const double pick = gen() % 2 == 0 ? t[gen() % n]
                                    : gen() % 2 == 0
                                        ? bounds[2 * (previous * ages + i) + gen() % 2]
                                        : std::uniform_real_distribution<double>(0.0, 1.0)(gen);
                const double v = gen() % 3 == 0   ? std::nextafter(pick, kInf)
                                 : gen() % 2 == 0 ? std::nextafter(pick, -kInf)
                                                  : pick;
                u.push_back(v);
                previous = std::min(
                    cpd::SwitchCategory(&rows[(i - 1) * n], &rows[i * n], n, previous, v), n - 1);
                expected[i] = previous;
            }
            Scripted draws{u};
            std::vector<int> walked(ages, -1);
            cpd::WalkStayBounds(rows.data(), walkBounds.Set(), ages, n, first, ages - 1, start,
                                draws, walked.data());
            ASSERT_EQ(draws.next, u.size());
            for (int i = first + 1; i < ages; ++i) {
                ASSERT_EQ(walked[i], expected[i])
                    << "trial " << trial << ", first " << first << ", age " << i;
            }
        }
        for (int pair = 0; pair < ages * n; ++pair) {
            if (pair % ages == 0) continue;  // the first age: nobody switches into it
            const unsigned char state = walkBounds.states[pair].load();
            if (state != cpd::kWorkedOut) continue;
            ASSERT_EQ(
                std::memcmp(&walkBounds.bounds[2 * pair], &bounds[2 * pair], 2 * sizeof(float)), 0)
                << "trial " << trial << ", pair " << pair;
        }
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

// Persons of both sexes and all three cohorts in turn.
std::vector<History> RunPersons(RandomCpdTables& tables) {
    auto* rng = new MersenneTwisterRNG();
    rng->initialize(11u, 12u, 13u, 14u);
    auto sim = tables.builder->Simulator(rng);
    std::mt19937 gen(3u);
    std::vector<History> histories;
    for (int person = 0; person < 1500; ++person) {
        const short yob = static_cast<short>(1900 + gen() % 150);
        const short sex = static_cast<short>(gen() % 2);
        sim->RunSimulationSingle(0, sex, yob, nullptr);
        histories.push_back(
            {sim->gwInitAge, sim->gwCessAge, sim->gdAvgCPD,
             std::vector<double>(sim->gdCPDByAge, sim->gdCPDByAge + kCPDByAgeEntries)});
    }
    return histories;
}

// Many persons on the same random tables, once with stay bounds and once
// without: the same cigarettes per day, bit for bit.
void ExpectSameRuns(short categories, bool bounded) {
    RandomCpdTables with(categories, 7u), without(categories, 7u);
    cpd::PrepareStayBounds(*with.builder->Record());
    ASSERT_EQ(with.builder->Record()->gfCPDStayBounds != nullptr, bounded);
    const std::vector<History> walked = RunPersons(with);
    const std::vector<History> coupled = RunPersons(without);
    for (std::size_t person = 0; person < coupled.size(); ++person) {
        ASSERT_TRUE(walked[person] == coupled[person]) << "person " << person;
    }
}

TEST(CpdStayBoundsTest, RunsDrawTheSameWithAndWithoutThem) {
    ExpectSameRuns(5, true);
    ExpectSameRuns(2, true);
    ExpectSameRuns(9, false);  // more categories than are bounded: always coupled
}

// Threads running persons at once on one record whose bounds are not worked
// out yet: each row set's are worked out by one of them while the others may
// couple, and every thread draws what a run without bounds draws.
TEST(CpdStayBoundsTest, ConcurrentRunsOnOneRecordDrawAsWithoutThem) {
    RandomCpdTables with(5, 7u), without(5, 7u);
    cpd::PrepareStayBounds(*with.builder->Record());
    const std::vector<History> coupled = RunPersons(without);
    constexpr int kThreads = 4;
    std::vector<std::vector<History>> walked(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] { walked[t] = RunPersons(with); });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(walked[t].size(), coupled.size());
        for (std::size_t person = 0; person < coupled.size(); ++person) {
            ASSERT_TRUE(walked[t][person] == coupled[person])
                << "thread " << t << ", person " << person;
        }
    }
}

// The bounds of every row set, category and age, worked out on demand (once:
// asking again finds them worked out), against those of the table's cells.
void ExpectBoundsOfTheCells(const Smoking_Simulator& sim) {
    ASSERT_NE(sim.gfCPDStayBounds, nullptr);
    const int n = sim.gwNumSmokingGrps;
    const int ages = sim.giCPDCohortStride / n;
    const int sets = sim.gwNumRaces * sim.gwNumSexes * sim.gwNumCohorts;
    for (int set = 0; set < sets; ++set) {
        const cpd::RowSetBounds bounds = cpd::RowSetStayBounds(sim, set);
        ASSERT_EQ(bounds.bounds, sim.gfCPDStayBounds + 2 * set * sim.giCPDCohortStride);
        const double* rows = sim.gdCPDProbs + set * sim.giCPDCohortStride;
        for (int p = 0; p < n; ++p) {
            for (int i = 1; i < ages; ++i) {
                const int pair = p * ages + i;
                ASSERT_EQ(bounds.states[pair].load(), cpd::kNotWorkedOut);
                ASSERT_TRUE(cpd::PairWorkedOut(bounds, rows, ages, n, p, i));
                ASSERT_EQ(bounds.states[pair].load(), cpd::kWorkedOut);
                ASSERT_TRUE(cpd::PairWorkedOut(bounds, rows, ages, n, p, i));
                float expected[2];
                cpd::StayBounds(rows + (i - 1) * n, rows + i * n, n, p, expected);
                ASSERT_EQ(std::memcmp(bounds.bounds + 2 * pair, expected, sizeof expected), 0)
                    << "row set " << set << ", category " << p << ", age index " << i;
            }
        }
    }
}

TEST(CpdStayBoundsTest, EveryLoadBoundsTheCellsItRead) {
    table_test::ConsoleCapture console;
    table_test::ScratchDir dir;
    auto sim = table_test::WithTinyInitiation();
    sim->LoadCPDFile(table_test::FixtureSet("tiny").cpd.c_str());
    ExpectBoundsOfTheCells(*sim);

    // A second load of other values bounds those.
    const std::string other =
        dir.Write("other.csv",
                  "SEX,START_YOB,END_YOB,AGE,C1,C2\n0,1950,1951,12,.25,.75\n0,1952,1952,12,.5,.5\n"
                  "0,1952,1952,13,1,0\n");
    sim->LoadCPDFile(other.c_str());
    ExpectBoundsOfTheCells(*sim);
    EXPECT_EQ(sim->gdCPDProbs[sim->giCPDCohortStride + 2 * (13 - sim->giMinCPDAge)], 1.0);

    const std::string bad = dir.Write(
        "bad.csv",
        "RACE,SEX,START_YOB,END_YOB,AGE,C1,C2\n0,0,1952,1952,30,.5,.5\n0,7,1952,1952,31,.5,.5\n");
    const table_test::Thrown thrown = table_test::Catch([&] { sim->LoadCPDFile(bad.c_str()); });
    EXPECT_TRUE(thrown.thrown);
    // The new table is half read: it has no bounds to be walked by.
    EXPECT_EQ(sim->gfCPDStayBounds, nullptr);
    EXPECT_EQ(cpd::RowSetStayBounds(*sim, 0).bounds, nullptr);
}

}  // namespace
