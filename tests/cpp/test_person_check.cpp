#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/person_check.h"
#include "engine/smoking_simulator.h"
#include "legacy/run_web_version.h"
#include "legacy_test_support.h"
#include "scripted_rng.h"
#include "table_builder.h"

namespace {

using Counts = ScriptedRNG::Counts;

// Clears the mortality rows of one race, sex and birth year for the ages given.
void ClearMortality(TableBuilder& tables, int race, int sex, int year, int firstAge, int lastAge) {
    VovazarEvizudadeSharedData& r = *tables.Record();
    for (int age = firstAge; age <= lastAge; ++age) {
        double* row = r.gdMortProbs + race * r.giMortRaceStride + sex * r.giMortSexStride +
                      (year - r.gwMinMortYear) * r.giMortYearStride +
                      (age - r.gwMinMortAge) * kMortValuesPerRow;
        for (int v = 0; v < kMortValuesPerRow; ++v) row[v] = kNoData;
    }
}

// Cohorts 1900-1949, 1960-2090 and 2095-2150 (2101 lies in one); mortality from
// birth year 1920, ages 0-99. Race 0, sex 1, born 1970 has no mortality value at
// any age; race 0, sex 0, born 1980 has none below age 50.
struct CheckTables {
    CheckTables() : tables(Shape()) {
        tables.Quiet();
        ClearMortality(tables, 0, 1, 1970, 0, 99);
        ClearMortality(tables, 0, 0, 1980, 0, 49);
    }
    static TableShape Shape() {
        TableShape shape;
        shape.cohorts = {{1900, 1949}, {1960, 2090}, {2095, 2150}};
        shape.minMortYear = 1920;
        return shape;
    }
    TableBuilder tables;
};

constexpr PersonRules kIndexes = PersonRules::kTableIndexes;
constexpr PersonRules kValidation = PersonRules::kValidation;
constexpr PersonRules kBeforeRun = PersonRules::kBeforeRun;

TEST(PersonCheck, FaultsMessagesAndKindsUnderEachRuleSet) {
    const char* const kNoMortality1970 =
        "The mortality table has no value at any age for race 0, sex 1 and year of birth 1970: "
        "such a person cannot be simulated.";
    const struct {
        long race, sex, yob;
        PersonRules rules;
        PersonFault fault;
        const char* message;
        eExceptType kind;
    } cases[] = {
        {0, 0, 1975, kBeforeRun, PersonFault::kNone, "", INPUT_ERROR},
        // Values are judged as given: none wraps into a valid 16-bit code.
        {0, 0, 67486, kIndexes, PersonFault::kYearOfBirth,
         "Invalid Year of Birth: 67486, supplied to Orvandel.", INPUT_ERROR},
        {0, 0, 2147483647L, kBeforeRun, PersonFault::kYearOfBirth,
         "Invalid Year of Birth: 2147483647, supplied to Orvandel.", INPUT_ERROR},
        {0, 65536, 1975, kBeforeRun, PersonFault::kSex,
         "Invalid Sex Value: 65536, supplied to Orvandel.", INPUT_ERROR},
        {65536, 0, 1975, kBeforeRun, PersonFault::kRace,
         "Invalid Race Value: 65536, supplied to Orvandel.", INPUT_ERROR},
        // A year in a cohort but after 2100 passes only the table-index check.
        {0, 0, 2101, kIndexes, PersonFault::kNone, "", INPUT_ERROR},
        {0, 0, 2101, kValidation, PersonFault::kYearOfBirth,
         "Invalid Year of Birth: 2101, supplied to Orvandel.", INPUT_ERROR},
        // The order: year of birth, sex, race, race with sex, mortality.
        {5, 7, 1955, kBeforeRun, PersonFault::kYearOfBirth,
         "Invalid Year of Birth: 1955, supplied to Orvandel.", INPUT_ERROR},
        {5, 7, 1970, kBeforeRun, PersonFault::kSex, "Invalid Sex Value: 7, supplied to Orvandel.",
         INPUT_ERROR},
        {1, 1, 1970, kIndexes, PersonFault::kNone, "", INPUT_ERROR},
        {1, 1, 1970, kValidation, PersonFault::kRaceSexCombination,
         "Invalid Race/Sex Combination: 1/1, supplied to Orvandel.", INPUT_ERROR},
        // No mortality value at any age: the run must stop, so a general error.
        {0, 1, 1970, kIndexes, PersonFault::kNone, "", INPUT_ERROR},
        {0, 1, 1970, kValidation, PersonFault::kNoMortalityValues, kNoMortality1970, GENERAL_ERROR},
        {0, 1, 1970, kBeforeRun, PersonFault::kNoMortalityValues, kNoMortality1970, GENERAL_ERROR},
        {1, 1, 1970, kBeforeRun, PersonFault::kRaceSexCombination,
         "Invalid Race/Sex Combination: 1/1, supplied to Orvandel.", INPUT_ERROR},
        // Other races, sexes and years of the same table keep their values.
        {1, 0, 1970, kBeforeRun, PersonFault::kNone, "", INPUT_ERROR},
        {0, 1, 1971, kBeforeRun, PersonFault::kNone, "", INPUT_ERROR},
        // A partial gap keeps its meaning (alive when a range reaches it).
        {0, 0, 1980, kBeforeRun, PersonFault::kNone, "", INPUT_ERROR},
        // Born before the mortality table: found before a run, or while drawing.
        {0, 0, 1910, kValidation, PersonFault::kNone, "", INPUT_ERROR},
        {0, 0, 1910, kBeforeRun, PersonFault::kMortalityYears,
         "Year of Birth: 1910 lies outside the birth years 1920-2300 of the mortality table.",
         GENERAL_ERROR},
    };
    legacy_test::ConsoleCapture console;
    CheckTables t;
    const SimulatorTables& tables = *t.tables.Record();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.race) + "/" + std::to_string(c.sex) + "/" +
                     std::to_string(c.yob) + " rules " + std::to_string(static_cast<int>(c.rules)));
        int cohort = -1;
        const PersonFault fault = FindPersonFault(tables, c.race, c.sex, c.yob, c.rules, cohort);
        EXPECT_EQ(fault, c.fault);
        if (fault == PersonFault::kNone) {
            EXPECT_EQ(cohort, tables.FindCohort(static_cast<short>(c.yob)));
            continue;
        }
        const PersonRefusal refusal = DescribePersonFault(tables, fault, c.race, c.sex, c.yob);
        EXPECT_STREQ(refusal.message, c.message);
        EXPECT_EQ(refusal.kind, c.kind);
        try {
            RequireSimulablePerson(tables, c.race, c.sex, c.yob, c.rules);
            ADD_FAILURE() << "no exception";
        } catch (const SimException& e) {
            EXPECT_STREQ(e.GetMessage(), c.message);
            EXPECT_STREQ(e.GetCallPath(), "Error");
            EXPECT_EQ(e.GetType(), c.kind);
        }
    }
}

// The cohort of a year is the one that holds it, for cohort layouts of every
// size with and without gaps, some of one birth year per cohort, at every year
// around them.
TEST(PersonCheck, FindCohortFindsTheCohortHoldingTheYear) {
    std::mt19937 gen(2024u);
    for (int layout = 0; layout < 300; ++layout) {
        const int cohorts = 1 + layout % 37 + (layout % 5 == 0 ? 200 : 0);
        std::vector<short> starts, ends;
        int year = 1800 + static_cast<int>(gen() % 50);
        for (int c = 0; c < cohorts; ++c) {
            year += static_cast<int>(gen() % 3 == 0 ? gen() % 4 : 0);  // a gap now and then
            starts.push_back(static_cast<short>(year));
            year += layout % 4 == 1 ? 0 : static_cast<int>(gen() % 6);
            ends.push_back(static_cast<short>(year));
            ++year;
        }
        SimulatorTables tables;
        tables.gwNumCohorts = static_cast<short>(cohorts);
        tables.gwYOBCohortStartYrs = starts.data();
        tables.gwYOBCohortEndYrs = ends.data();
        for (int y = starts.front() - 3; y <= ends.back() + 3; ++y) {
            int holding = -1;
            for (int c = 0; c < cohorts; ++c) {
                if (starts[c] <= y && y <= ends[c]) holding = c;
            }
            ASSERT_EQ(tables.FindCohort(static_cast<short>(y)), holding)
                << "layout " << layout << ", year " << y;
        }
        tables.ForgetArrays();
    }
}

// Remembering simulable persons changes no answer: every person of a grid
// around the tables' edges (and values far outside them), asked twice in an
// order that repeats persons, under each rule set.
TEST(PersonCheck, CheckedPersonsFindWhatTheCheckFinds) {
    legacy_test::ConsoleCapture console;
    CheckTables t;
    const SimulatorTables& tables = *t.tables.Record();
    const long races[] = {-1, 0, 1, 2, 65536};
    const long sexes[] = {-1, 0, 1, 2};
    const long years[] = {-32769, 1899, 1900, 1919, 1920, 1949, 1950, 1960,  1970,       1980,
                          2090,   2094, 2095, 2100, 2101, 2150, 2151, 67486, 2147483647L};
    for (PersonRules rules : {kIndexes, kValidation, kBeforeRun}) {
        CheckedPersons checked(tables, rules);
        for (int pass = 0; pass < 2; ++pass) {
            for (long year : years) {
                for (long race : races) {
                    for (long sex : sexes) {
                        int cohort = -1;
                        ASSERT_EQ(checked.Find(race, sex, year),
                                  FindPersonFault(tables, race, sex, year, rules, cohort))
                            << race << "/" << sex << "/" << year << " rules "
                            << static_cast<int>(rules) << " pass " << pass;
                    }
                }
            }
        }
    }
}

TEST(PersonCheck, TheSimulatorRefusesAPersonWithoutMortalityValuesBeforeAnyDraw) {
    legacy_test::ConsoleCapture console;
    CheckTables t;
    auto* rng = new ScriptedRNG();
    auto sim = t.tables.Simulator(rng);
    try {
        sim->RunSimulationSingle(0, 1, 1970, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const SimException& e) {
        EXPECT_STREQ(e.GetCallPath(), "Error|RunSimulation(short,short,short)");
        EXPECT_EQ(e.GetType(), GENERAL_ERROR);
    }
    EXPECT_EQ(rng->Draws(), Counts());

    // A partial gap at the first ages: alive after one mortality draw, as before.
    sim->RunSimulationSingle(0, 0, 1980, nullptr);
    EXPECT_EQ(sim->gwDeathAge, kNotApplicable);
    EXPECT_EQ(rng->Draws().mortality, 1);

    // Runs without validation have checked their persons before.
    rng->ResetCounts();
    sim->gbSkipValidation = true;
    sim->RunSimulationSingle(0, 1, 1970, nullptr);
    EXPECT_EQ(sim->gwDeathAge, kNotApplicable);
    EXPECT_EQ(rng->Draws().mortality, 1);
}

// A configuration run of a person the mortality table has no value for stops
// with the error before any person, whether it runs in segments or not.
TEST(PersonCheck, ConfigurationRunsStopBeforeAPersonWithoutMortalityValues) {
    legacy_test::TempDir dir;
    const std::string fixture = legacy_test::FixtureDir("legacy_random");
    // The legacy_random mortality table without the rows of race 0, sex 0, born 1951.
    std::string mortality;
    {
        std::istringstream in(legacy_test::ReadFile(fixture + "/mort/acm.csv"));
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("0,0,1951,", 0) != 0) mortality += line + "\n";
        }
    }
    legacy_test::WriteFile(dir / "acm.csv", mortality);
    const std::string tables = "INIT_PROB=" + fixture +
                               "/smok/initiation.csv\nCESS_PROB=" + fixture +
                               "/smok/cessation.csv\nMORTALITY_PROB=" + dir / "acm.csv" +
                               "\nCPD_DATA=" + fixture + "/smok/cpd.csv\n";
    const std::string expectedError =
        "\n<ERROR>The mortality table has no value at any age for race 0, sex 0 and year of "
        "birth 1951: such a person cannot be simulated.</ERROR>\n<CALLPATH>Error|RunSimulation("
        "short,short,short)</CALLPATH>";
    const char* const segmentSettings[] = {"NUM_SEGMENTS=1\n", "NUM_SEGMENTS=4\nNUM_THREADS=2\n"};
    for (const char* segments : segmentSettings) {
        SCOPED_TRACE(segments);
        legacy_test::WriteFile(dir / "run.cfg", tables + "OUTPUTFILE=" + dir / "out.txt" +
                                                    "\nERRORFILE=" + dir / "err.txt" +
                                                    "\nRACE=0\nSEX=0\nYOB=1951\nREPEAT=10\n" +
                                                    segments);
        legacy_test::ConsoleCapture console;
        EXPECT_EQ(RunWebVersion((dir / "run.cfg").c_str()), 1);
        EXPECT_EQ(legacy_test::ReadFile(dir / "err.txt"), expectedError);
        const std::string output = legacy_test::ReadFile(dir / "out.txt");
        EXPECT_TRUE(legacy_test::DataLines(output).empty());
        EXPECT_EQ(legacy_test::CountOf(output, "<RESULT>\nERROR\n</RESULT>\n"), 1u);
        EXPECT_TRUE(legacy_test::RunLeftovers(dir.path()).empty());
    }
}

}  // namespace
