/*
 * Runs whole persons through RunSimulationSingle on small built tables and checks the resulting
 * ages, the uniforms taken from each random stream, the errors and the written line. A test sets
 * cells on quiet tables, makes a simulator with a scripted random source, runs a person and reads
 * the simulator's fields. Draw counts are compared exactly, since one draw more or less would
 * shift the numbers that later steps and persons get. The cutoff year is a global shared by all
 * tests, so it is changed only through a guard that puts it back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/smoking_simulator.h"
#include "output_capture.h"
#include "scripted_rng.h"
#include "table_builder.h"

namespace {

using Counts = ScriptedRNG::Counts;

std::string Describe(const Counts& c) {
    return "init " + std::to_string(c.initiation) + ", cess " + std::to_string(c.cessation) +
           ", mort " + std::to_string(c.mortality) + ", indiv " + std::to_string(c.individual);
}

// Sets the cutoff year for one test and restores it.
class CutoffYear {
  public:
    explicit CutoffYear(short year) : saved_(wSIM_CUTOFF_YEAR) { wSIM_CUTOFF_YEAR = year; }
    // Runs at the end of the scope, also when the simulation throws, so no later test sees a
    // changed cutoff.
    ~CutoffYear() { wSIM_CUTOFF_YEAR = saved_; }

  private:
    short saved_;
};

// Default tables: initiation ages 10-30, cessation 15-99, mortality 0-99, CPD
// 10-99. On top of quiet tables (nobody starts, quits or dies) each case sets
// the cells it is about; every unscripted uniform is 0.5. Person: race 0, sex 0,
// born 1950.
struct DrawCase {
    const char* name;
    // Changes cells on top of the quiet tables, so a case names just what differs from them.
    std::function<void(TableBuilder&)> tables;
    // Expected ages, where -999 stands for an event that does not happen.
    short init, cess, death;
    // Expected draws in the order initiation, cessation, mortality, individual.
    Counts draws;
    // 0 turns immediate cessation off. With 1970 and birth in 1950, a start at 25 is blocked,
    // while a smoker since 12 is made to quit at 1970 - 1950 - 1 = 19, after the draws for ages 15
    // to 19.
    short immCessYear = 0;
    // The default lies past 1950 + 99 = 2049, so it ends no search. The cutoff year itself is
    // still drawn for: 1965 gives initiation draws at ages 10 to 15, which is 6.
    short cutoffYear = 2200;
    std::function<void(ScriptedRNG&)> script = nullptr;
    // Drops the individual draws of the never-smoker, 20 without the flag and 0 with it, and
    // leaves the other streams unchanged.
    bool skipTrailingDraws = false;
};

// The counts follow from the table ages. A never-smoker takes 21 initiation draws (ages 10-30) and
// 100 mortality draws (0-99). Someone who starts at 15 and quits at 20 takes 6 (10-15) and 6
// (15-20). After a start at 12 the cessation search still begins at 15, the first age of its
// table, so never quitting takes 85. A smoker's individual draws are 100 minus the starting age,
// plus 19, and neither quitting nor death lowers them: a start at 12 gives 88 + 19 even with death
// at 40.
const DrawCase kDrawCases[] = {
    {"never-smoker", [](TableBuilder&) {}, -999, -999, -999, {21, 0, 100, 20}},
    {"quitter",
     [](TableBuilder& t) { t.Initiation(15, 1.0).Cessation(20, 1.0); },
     15,
     20,
     -999,
     {6, 6, 100, 85 + 19}},
    {"never-quitter",
     [](TableBuilder& t) { t.Initiation(12, 1.0); },
     12,
     -999,
     -999,
     {3, 85, 100, 88 + 19}},
    {"quits in the year of initiation",
     [](TableBuilder& t) { t.Initiation(20, 1.0).Cessation(20, 1.0); },
     20,
     20,
     -999,
     {11, 1, 100, 80 + 19}},
    {"immediate cessation stops initiation, the draws go on",
     [](TableBuilder& t) { t.Initiation(25, 1.0); },
     -999,
     -999,
     -999,
     {21, 0, 100, 20},
     1970},
    {"immediate cessation forces a quit after one draw for that age",
     [](TableBuilder& t) { t.Initiation(12, 1.0); },
     12,
     19,
     -999,
     {3, 5, 100, 88 + 19},
     1970},
    {"no initiation data at the first age",
     [](TableBuilder& t) { t.Initiation(10, kNoData); },
     -999,
     -999,
     -999,
     {1, 0, 100, 20}},
    {"no initiation data under immediate cessation",
     [](TableBuilder& t) { t.Initiation(14, kNoData).Initiation(12, 1.0); },
     -999,
     -999,
     -999,
     {5, 0, 100, 20},
     1960},
    {"no cessation data",
     [](TableBuilder& t) { t.Initiation(12, 1.0).Cessation(18, kNoData); },
     12,
     -999,
     -999,
     {3, 4, 100, 88 + 19}},
    {"no mortality data before initiation: no smoker-range draws",
     [](TableBuilder& t) { t.Initiation(12, 1.0).Mortality(5, kNoData, kNoData); },
     12,
     -999,
     -999,
     {3, 85, 6, 88 + 19}},
    {"death at the first tested age",
     [](TableBuilder& t) { t.Mortality(0, 1.0, 1.0); },
     -999,
     -999,
     0,
     {21, 0, 1, 20}},
    {"current smokers take the row's value 1",
     [](TableBuilder& t) { t.Initiation(12, 1.0).Mortality(40, 0.0, 1.0); },
     12,
     -999,
     40,
     {3, 85, 41, 88 + 19}},
    {"never-smokers take the row's value 0",
     [](TableBuilder& t) { t.Mortality(40, 0.0, 1.0); },
     -999,
     -999,
     -999,
     {21, 0, 100, 20}},
    {"cutoff year ends the initiation search",
     [](TableBuilder&) {},
     -999,
     -999,
     -999,
     {6, 0, 100, 20},
     0,
     1965},
    {"cutoff year ends the cessation search",
     [](TableBuilder& t) { t.Initiation(12, 1.0); },
     12,
     -999,
     -999,
     {3, 3, 100, 88 + 19},
     0,
     1967},
    {"a zero probability still starts on a zero uniform",
     [](TableBuilder&) {},
     10,
     -999,
     -999,
     {1, 85, 100, 90 + 19},
     0,
     2200,
     [](ScriptedRNG& r) { r.Script(ScriptedRNG::kInitiation, {0.0}); }},
    {"trailing draws skipped",
     [](TableBuilder&) {},
     -999,
     -999,
     -999,
     {21, 0, 100, 0},
     0,
     2200,
     nullptr,
     true},
};

TEST(PersonSimulation, DrawsPerStreamAndResults) {
    for (const DrawCase& c : kDrawCases) {
        SCOPED_TRACE(c.name);
        CutoffYear cutoff(c.cutoffYear);
        TableBuilder tables;
        // Must come before the case's own cells, which it would otherwise overwrite.
        tables.Quiet();
        c.tables(tables);
        // The raw pointer is kept to read the counts after the run; the test does not delete it.
        auto* rng = new ScriptedRNG();
        // Calling an empty std::function throws, so cases without a script must be skipped here.
        if (c.script) c.script(*rng);
        auto sim = tables.Simulator(rng, 1, c.immCessYear);
        sim->gbSkipTrailingDraws = c.skipTrailingDraws;
        sim->RunSimulationSingle(0, 0, 1950, nullptr);
        EXPECT_EQ(sim->gwInitAge, c.init);
        EXPECT_EQ(sim->gwCessAge, c.cess);
        EXPECT_EQ(sim->gwDeathAge, c.death);
        EXPECT_EQ(rng->Draws(), c.draws) << Describe(rng->Draws());
    }
}

TEST(PersonSimulation, CohortsSelectTheirOwnTables) {
    TableShape shape;
    shape.cohorts = {{1900, 1929}, {1930, 1959}, {1960, 2100}};
    TableBuilder tables(shape);
    // The last argument is the cohort's index. A different starting age in each cohort shows which
    // table was read.
    tables.Quiet().Initiation(11, 1.0, 0).Initiation(22, 1.0, 1).Initiation(13, 1.0, 2);
    auto sim = tables.Simulator(new ScriptedRNG());
    const struct {
        // The first and last birth year of each cohort, so a boundary that is off by one picks a
        // neighbour's starting age.
        short yob, init;
    } cases[] = {{1900, 11}, {1929, 11}, {1930, 22}, {1959, 22}, {1960, 13}, {2100, 13}};
    for (const auto& c : cases) {
        sim->RunSimulationSingle(1, 0, c.yob, nullptr);
        EXPECT_EQ(sim->gwInitAge, c.init) << c.yob;
        EXPECT_EQ(sim->gwYOB, c.yob);
    }
    EXPECT_EQ(sim->FindCohort(1899), -1);
    EXPECT_EQ(sim->FindCohort(2101), -1);
}

// Cohorts with a gap in the 1950s and another in 2091-2094; 2101 lies in a cohort.
TableShape GappedCohorts() {
    TableShape shape;
    // 2101 lies in the last cohort, so only the separate limit of 2100 can refuse it, while 2092
    // falls in a gap and has no table to read.
    shape.cohorts = {{1900, 1949}, {1960, 2090}, {2095, 2150}};
    return shape;
}

TEST(PersonSimulation, InvalidPersonsAreRefusedBeforeAnyDraw) {
    // Rows with several faults fix the order of the checks: 5/7/1955 reports the year, 3/2/1970
    // the sex before the race. Skipping validation still refuses a year outside the cohorts and a
    // race outside the table, since both are used as table indexes.
    const struct {
        short race, sex, yob;
        bool skipValidation;
        const char* message;
    } cases[] = {
        {0, 0, 1899, false, "Invalid Year of Birth: 1899, supplied to Orvandel."},
        {0, 0, 2101, false, "Invalid Year of Birth: 2101, supplied to Orvandel."},
        {0, 0, 1955, false, "Invalid Year of Birth: 1955, supplied to Orvandel."},
        {0, 0, 2092, false, "Invalid Year of Birth: 2092, supplied to Orvandel."},
        {5, 7, 1955, false, "Invalid Year of Birth: 1955, supplied to Orvandel."},
        {0, 0, 1955, true, "Invalid Year of Birth: 1955, supplied to Orvandel."},
        {0, 0, 1899, true, "Invalid Year of Birth: 1899, supplied to Orvandel."},
        {0, 0, 2151, true, "Invalid Year of Birth: 2151, supplied to Orvandel."},
        {0, 2, 1970, false, "Invalid Sex Value: 2, supplied to Orvandel."},
        {0, -1, 1970, false, "Invalid Sex Value: -1, supplied to Orvandel."},
        {3, 2, 1970, false, "Invalid Sex Value: 2, supplied to Orvandel."},
        {2, 0, 1970, false, "Invalid Race Value: 2, supplied to Orvandel."},
        {2, 0, 1970, true, "Invalid Race Value: 2, supplied to Orvandel."},
        {1, 1, 1970, false, "Invalid Race/Sex Combination: 1/1, supplied to Orvandel."},
    };
    ConsoleCapture console;
    TableBuilder tables(GappedCohorts());
    tables.Quiet().Initiation(12, 1.0);
    auto* rng = new ScriptedRNG();
    auto sim = tables.Simulator(rng);
    // A valid person goes first, so that there is a state which the refused ones could spoil.
    sim->RunSimulationSingle(0, 1, 1970, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        sim->gbSkipValidation = c.skipValidation;
        // Clears the draws of the valid person, so the comparison with zero counts below covers
        // the refused call alone.
        rng->ResetCounts();
        try {
            sim->RunSimulationSingle(c.race, c.sex, c.yob, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const SimException& e) {
            EXPECT_STREQ(e.GetMessage(), c.message);
            EXPECT_STREQ(e.GetCallPath(), "Error|RunSimulation(short,short,short)");
            EXPECT_EQ(e.GetType(), INPUT_ERROR);
        }
        EXPECT_EQ(rng->Draws(), Counts());
        // The previous person's state is left as it was.
        EXPECT_EQ(sim->gwYOB, 1970);
        EXPECT_EQ(sim->gwSex, 1);
        EXPECT_EQ(sim->gwInitAge, 12);
    }
}

TEST(PersonSimulation, WithoutValidationCohortYearsAfter2100AndRace1Sex1AreSimulated) {
    TableBuilder tables(GappedCohorts());
    tables.Quiet().Initiation(12, 1.0);
    auto sim = tables.Simulator(new ScriptedRNG());
    // With validation on, both the year 2101 and race 1 with sex 1 are refused, although the
    // tables have cells for them.
    sim->gbSkipValidation = true;
    sim->RunSimulationSingle(1, 1, 2101, nullptr);
    EXPECT_EQ(sim->gwRace, 1);
    EXPECT_EQ(sim->gwSex, 1);
    EXPECT_EQ(sim->gwYOB, 2101);
    EXPECT_EQ(sim->gwInitAge, 12);
}

// Returns a copy of the exception, so its texts can be compared after the tables and simulator of
// the failed run are gone.
SimException Failure(const std::function<void()>& run) {
    try {
        run();
    } catch (const SimException& e) {
        return e;
    }
    // Records the failure and hands back a filler, so that the remaining cases still run.
    ADD_FAILURE() << "no exception";
    return SimException("", "", GENERAL_ERROR);
}

TEST(PersonSimulation, ErrorsLeaveWithTheirCallPaths) {
    ConsoleCapture console;
    // A call path lists the innermost method first and gains a name at each level on the way out.
    const struct {
        const char* name;
        std::function<void()> run;
        const char* callPath;
        const char* message;
    } cases[] = {
        {"no strategy",
         [] {
             TableBuilder tables;
             // Built directly, because the table builder's Simulator would already have set a
             // random source.
             Smoking_Simulator sim(tables.Record(), 1, 0);
             sim.RunSimulationSingle(0, 0, 1950, nullptr);
         },
         "Error|RunSimulation(short,short,short)",
         "Random number strategy not set prior to simulation."},
        {"no tables, validating",
         [] {
             auto* empty = new VovazarEvizudadeSharedData();
             empty->giRefCount.store(1);
             Smoking_Simulator sim(empty, 1, 0);
             // Gives up the test's own reference. Doing this before the simulator exists would
             // drop the last one and leave it a dead record.
             empty->release();
             sim.setRNGStrategy(new ScriptedRNG());
             // Validation asks for the first birth year before anything else, so the missing
             // tables show up there.
             sim.RunSimulationSingle(0, 0, 1950, nullptr);
         },
         "GetMinYearOfBirth()|RunSimulation(short,short,short)",
         "Call to start year of birth cohort values (gwYOBCohortStartYrs) prior to "
         "initialization."},
        {"no tables, not validating",
         [] {
             auto* empty = new VovazarEvizudadeSharedData();
             empty->giRefCount.store(1);
             Smoking_Simulator sim(empty, 1, 0);
             empty->release();
             sim.setRNGStrategy(new ScriptedRNG());
             // Without validation that question is not asked, and the general check for loaded
             // tables reports the error.
             sim.gbSkipValidation = true;
             sim.RunSimulationSingle(0, 0, 1950, nullptr);
         },
         "Error|RunSimulation(short,short,short)",
         "Probability tables not loaded prior to simulation."},
        {"no CPD categories",
         [] {
             TableBuilder tables;
             // The person has to start smoking for the run to need a number of cigarettes.
             tables.Quiet().Initiation(12, 1.0);
             auto sim = tables.Simulator(new ScriptedRNG());
             sim->gwNumSmokingGrps = 0;
             sim->RunSimulationSingle(0, 0, 1950, nullptr);
         },
         "Error|CalcCigarettesPerDay()|RunSimulation(short,short,short)",
         "Invalid gwNumSmokingGrps value (must be > 0). CPD data may not have loaded "
         "correctly."},
        {"born before the mortality table",
         [] {
             TableShape shape;
             // 1910 has a cohort but no mortality row, so the person passes validation and fails
             // only in the search for the age of death.
             shape.minMortYear = 1920;
             TableBuilder tables(shape);
             tables.Quiet();
             auto sim = tables.Simulator(new ScriptedRNG());
             sim->RunSimulationSingle(0, 0, 1910, nullptr);
         },
         "Error|GetAgeOfDeathFromMortality(short, short, enum, bool)|"
         "RunSimulation(short,short,short)",
         "Year of Birth: 1910 lies outside the birth years 1920-2300 of the mortality table."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SimException e = Failure(c.run);
        EXPECT_STREQ(e.GetCallPath(), c.callPath);
        EXPECT_STREQ(e.GetMessage(), c.message);
        EXPECT_EQ(e.GetType(), GENERAL_ERROR);
    }
}

TEST(PersonSimulation, MortalityRowsCountFromTheMortalityTablesFirstBirthYear) {
    TableShape shape;
    shape.minMortYear = 1940;
    TableBuilder tables(shape);
    // The 1950 row is the eleventh from 1940. Counting from another first year, such as that of
    // the cohorts, would read a different row and miss the death at 40.
    tables.Quiet().Mortality(40, 1.0, 1.0, 1950);
    auto sim = tables.Simulator(new ScriptedRNG());
    sim->RunSimulationSingle(0, 0, 1950, nullptr);
    EXPECT_EQ(sim->gwDeathAge, 40);
    // The first row has quiet risks, so this person lives, and the death age of the person before
    // must not remain.
    sim->RunSimulationSingle(0, 0, 1940, nullptr);
    EXPECT_EQ(sim->gwDeathAge, kNotApplicable);
}

TEST(PersonSimulation, WritesThePersonWhenGivenAStream) {
    TableShape shape;
    shape.maxInitAge = 99;
    TableBuilder late(shape);
    // Death at 99 uses the former-smoker risk one year after quitting: at 3 a day coef is 0.00306
    // - 0.1711 + 0.16758, about -0.0005, so the risk stays near 1 and exceeds the uniform 0.5.
    late.Quiet().Initiation(97, 1.0).Cessation(98, 1.0).Mortality(99, 0.0, 1.0);
    auto sim = late.Simulator(new ScriptedRNG());
    const std::string line = WrittenTo([&](FILE* f) { sim->RunSimulationSingle(1, 0, 1960, f); });
    // Race, sex, birth year and the three ages come first, then pairs of age and cigarettes for 97
    // and 98. The quitting year has a pair, the year of death after it has none.
    EXPECT_EQ(line, "1;0;1960;97;98;99;97;3.00;98;3.00;\n");
}

}  // namespace
