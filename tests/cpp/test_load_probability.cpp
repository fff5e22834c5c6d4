// Initiation and cessation tables: both layouts, header rules, value checks,
// mismatches between the two files and malformed input.
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "table_test_support.h"

namespace {

using table_test::Catch;
using table_test::ConsoleCapture;
using table_test::EmptySimulator;
using table_test::Fixture;
using table_test::FixtureSet;
using table_test::ScratchDir;
using table_test::Thrown;

// Unlike the mortality table, the third axis is a cohort index and not a birth year; only the age
// is given as its real value. Age is the innermost axis with a step of 1. In the tiny table, sex
// 0, cohort 1, age 11 is 0 + 11 + (11 - 10) = offset 12. The caller must stay inside the loaded
// dimensions, as nothing is checked here.
double InitCell(const Smoking_Simulator& sim, int race, int sex, int cohort, int age) {
    return sim.gdInitProbs[race * sim.giInitRaceStride + sex * sim.giInitSexStride +
                           cohort * sim.giInitCohortStride + age - sim.gwMinInitAge];
}

// Copies the whole table, one race stride for each race, so that two simulators can be compared by
// value. A difference in table size also makes the comparison fail.
std::vector<double> InitTable(const Smoking_Simulator& sim) {
    return std::vector<double>(sim.gdInitProbs,
                               sim.gdInitProbs + sim.giInitRaceStride * sim.gwNumRaces);
}

// Returns the failure of an initiation load as a value. Cessation loads call Catch directly
// because they pass a different data type.
Thrown LoadInit(Smoking_Simulator& sim, const std::string& path) {
    return Catch([&] { sim.LoadProbabilityData(path.c_str(), INITIATION_DATA); });
}

TEST(LoadProbabilityData, TinyTablesLoadAlikeInEveryLayout) {
    ConsoleCapture console;
    auto csv = EmptySimulator();
    csv->LoadProbabilityData(FixtureSet("tiny").init.c_str(), INITIATION_DATA);
    // Must follow the initiation load on the same simulator, since a cessation load without
    // initiation data is refused.
    csv->LoadProbabilityData(FixtureSet("tiny").cess.c_str(), CESSATION_DATA);

    EXPECT_EQ(csv->gwNumRaces, 1);
    EXPECT_EQ(csv->gwNumSexes, 2);
    ASSERT_EQ(csv->gwNumCohorts, 2);
    // The single-year header field "1952" is the cohort 1952-1952.
    EXPECT_EQ(csv->gwYOBCohortStartYrs[0], 1950);
    EXPECT_EQ(csv->gwYOBCohortEndYrs[0], 1951);
    EXPECT_EQ(csv->gwYOBCohortStartYrs[1], 1952);
    EXPECT_EQ(csv->gwYOBCohortEndYrs[1], 1952);
    EXPECT_EQ(csv->gwMinInitAge, 10);
    EXPECT_EQ(csv->gwMaxInitAge, 20);
    // Ages 10 to 20 give 11 cells per cohort, two cohorts give 22 per sex, and two sexes give 44
    // per race.
    EXPECT_EQ(csv->giInitCohortStride, 11);
    EXPECT_EQ(csv->giInitSexStride, 22);
    EXPECT_EQ(csv->giInitRaceStride, 44);
    EXPECT_EQ(csv->gwMinCessAge, 10);
    EXPECT_EQ(csv->gwMaxCessAge, 20);
    EXPECT_EQ(csv->giCessRaceStride, 44);
    EXPECT_EQ(InitCell(*csv, 0, 0, 0, 12), 1.0);
    EXPECT_EQ(InitCell(*csv, 0, 0, 1, 11), 0.0);
    EXPECT_EQ(InitCell(*csv, 0, 1, 1, 15), kNoData);  // "."
    // The race, sex and cohort offsets are all zero here, so only the age offset remains: age 15
    // less the minimum age 10.
    EXPECT_EQ(csv->gdCessProbs[15 - 10], 1.0);

    auto legacy = EmptySimulator();
    legacy->LoadProbabilityData(table_test::LegacySet().init.c_str(), INITIATION_DATA);
    auto withRace = EmptySimulator();
    withRace->LoadProbabilityData(FixtureSet("tiny_race").init.c_str(), INITIATION_DATA);
    // The three files differ in form only: legacy layout, CSV with a RACE column and CSV without
    // one, where race 0 is assumed. Their tables must be equal cell for cell, including the cells
    // without data.
    EXPECT_EQ(InitTable(*legacy), InitTable(*csv));
    EXPECT_EQ(InitTable(*withRace), InitTable(*csv));
    EXPECT_EQ(legacy->gwYOBCohortEndYrs[1], 1952);
    // A file with fewer rows than its grid causes a warning on this stream, so an empty stream
    // also shows that these fixtures fill their grids.
    EXPECT_EQ(console.Err(), "");
}

TEST(LoadProbabilityData, HeaderRules) {
    struct Case {
        const char* name;
        const char* header;
        const char* message;  // empty: the file loads; %s stands for the path
    };
    // Letter case is ignored in the column names and in the file ending, but a blank after RACE is
    // not trimmed and makes the name unknown. In the first case the hex escape ends at the S,
    // which is no hex digit; a header starting with a letter from A to F would need a split
    // literal.
    const Case cases[] = {
        {"bom.csv", "\xEF\xBB\xBFSEX,AGE,1950", ""},
        {"lower.csv", "race,sex,age,1950", ""},
        {"upper_ending.CSV", "Sex,Age,1950", ""},
        {"blank_after_race.csv", "RACE ,SEX,AGE,1950",
         "CSV header in %s must start with RACE or SEX (omit RACE column to assume race=0)."},
        {"age_first.csv", "AGE,SEX,1950",
         "CSV header in %s must start with RACE or SEX (omit RACE column to assume race=0)."},
        {"empty_header.csv", "",
         "CSV header in %s must start with RACE or SEX (omit RACE column to assume race=0)."},
        {"no_cohorts.csv", "SEX,AGE",
         "CSV header in %s must have SEX,AGE followed by >=1 cohort "
         "column."},
        {"no_cohorts_race.csv", "RACE,SEX,AGE",
         "CSV header in %s must have RACE,SEX,AGE followed by >=1 cohort column."},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        // Rows need one more field when the header has a RACE column. The rfind calls with
        // position 0 test for a prefix, and only in the spellings "race" and "RACE", so a new case
        // starting with "Race" would get rows that are one field short. Two different ages are
        // used because equal minimum and maximum ages are rejected.
        std::string rows = std::string(c.header).rfind("race", 0) == 0 ||
                                   std::string(c.header).rfind("RACE", 0) == 0
                               ? "0,0,10,0.5\n0,0,11,0.5\n"
                               : "0,10,0.5\n0,11,0.5\n";
        std::string path = dir.Write(c.name, std::string(c.header) + "\n" + rows);
        auto sim = EmptySimulator();
        Thrown t = LoadInit(*sim, path);
        if (*c.message == '\0') {
            EXPECT_FALSE(t.thrown) << t.message;
            // The rows hold only sex 0. A CSV file states no dimensions, so the count comes from
            // the rows: highest sex plus one.
            EXPECT_EQ(sim->gwNumSexes, 1);
            EXPECT_EQ(InitCell(*sim, 0, 0, 0, 11), 0.5);
        } else {
            std::string expected = c.message;
            expected.replace(expected.find("%s"), 2, path);
            EXPECT_EQ(t.message, expected);
            EXPECT_EQ(t.callPath, "Error|LoadProbabilityData()");
        }
    }
}

TEST(LoadProbabilityData, FileLevelFailures) {
    ConsoleCapture console;
    ScratchDir dir;
    std::string missing = dir.Path("missing.csv");
    std::string empty = dir.Write("empty.csv", "");
    // The blank line after the header does not count as a data row. The file named empty fails
    // earlier, when its header is read, which is why the two have different messages.
    std::string headerOnly = dir.Write("header_only.csv", "SEX,AGE,1950\n\n");
    auto sim = EmptySimulator();
    EXPECT_EQ(
        LoadInit(*sim, missing).message,
        "The specified input file '" + missing + "' does not exist\n or could not be opened.\n\n");
    EXPECT_EQ(LoadInit(*sim, empty).message, "Error reading CSV header of file " + empty);
    EXPECT_EQ(LoadInit(*sim, headerOnly).message, "No data rows in CSV file " + headerOnly);
    // The value 3 is not an accepted data type. The file has no rows either, yet the type is what
    // gets reported, so it is checked before the rows.
    EXPECT_EQ(Catch([&] { sim->LoadProbabilityData(headerOnly.c_str(), DataType(3)); }).message,
              "Invalid File Type supplied to function.");
    // The simulator has been through several failed initiation loads by now. None of them may
    // count as having loaded initiation data, so the cessation load is still refused.
    Thrown early =
        Catch([&] { sim->LoadProbabilityData(FixtureSet("tiny").cess.c_str(), CESSATION_DATA); });
    EXPECT_EQ(early.message,
              "Attempt to load Cessation Probabilities before Initiation probabilities.\n"
              "Initiation data must be loaded first.\n");
    EXPECT_EQ(early.callPath, "Error|LoadProbabilityData()");
    // Every failure above released the loader mutex.
    ASSERT_TRUE(Smoking_Simulator::dataMutex.try_lock());
    // The mutex is a static member shared by all simulators. It has to be given back here, or a
    // later load in this process would wait for it forever.
    Smoking_Simulator::dataMutex.unlock();
}

TEST(LoadProbabilityData, RowsStoreValuesAndNoDataMarks) {
    ScratchDir dir;
    auto sim = EmptySimulator();
    ConsoleCapture console;
    std::string path = dir.Write("rows.csv",
                                 "RACE,SEX,AGE,1950-1954,1955-1959\n"
                                 "0,1,12,.,0.25\n"
                                 "2,0,11,0,1\n"
                                 "2,0,11,0.5,1\n");  // a later row overwrites
    ASSERT_FALSE(LoadInit(*sim, path).thrown);
    // Counts are the highest index plus one, not the number of distinct values: races 0 and 2 give
    // three races, and race 1 exists with no data. The highest sex is 1, which gives two.
    EXPECT_EQ(sim->gwNumRaces, 3);
    EXPECT_EQ(sim->gwNumSexes, 2);
    EXPECT_EQ(sim->gwMinInitAge, 11);
    EXPECT_EQ(sim->gwMaxInitAge, 12);
    EXPECT_EQ(InitCell(*sim, 0, 1, 0, 12), kNoData);
    EXPECT_EQ(InitCell(*sim, 0, 1, 1, 12), 0.25);
    // Two rows name this cell, first with 0 and then with 0.5, and the later one is kept.
    EXPECT_EQ(InitCell(*sim, 2, 0, 0, 11), 0.5);
    EXPECT_EQ(InitCell(*sim, 2, 0, 1, 11), 1.0);
    EXPECT_EQ(InitCell(*sim, 1, 0, 0, 11), kNoData);  // no row
    // 3 races x 2 sexes x 2 ages = 12 rows expected, 3 read.
    EXPECT_EQ(console.Err(),
              "[WARNING] Not enough data lines in " + path +
                  ": read 3 lines but full grid implies 12. Missing race/sex/age combinations "
                  "remain at probability -1 (same as legacy '.' cells).\n");
}

TEST(LoadProbabilityData, ValueAndDimensionChecks) {
    struct Case {
        const char* name;
        const char* content;
        const char* message;  // %s: the path
    };
    // Holds two placeholders, %f for the value and %s for the path, both filled in by the loop
    // below. The line number counts data rows: in below_zero.csv a blank line comes before the bad
    // row, which is still number 2.
    const char* invalidProbability =
        "Invalid Probability: %f read for Birth Cohort: 1955 - 1959\nRead from file %s at line  "
        "                    number 2.\n";
    // Both bounds, 0 and 1, are valid probabilities. NaN needs its own case because it compares
    // false with either bound, so a test for "below 0 or above 1" would let it through. In
    // negative_race.csv the highest race is -1, and adding one gives the "Race: 0" in the message.
    // Both rows of min_equals_max.csv have age 10, and an age range needs two different ends.
    const Case cases[] = {
        {"exact_bounds.csv", "SEX,AGE,1950-1954,1955-1959\n0,0,0,1\n0,1,1,0\n", ""},
        {"above_one.csv", "SEX,AGE,1950-1954,1955-1959\n0,0,0,1\n0,1,0,1.0000001\n",
         invalidProbability},
        {"below_zero.csv", "SEX,AGE,1950-1954,1955-1959\n0,0,0,1\n\n0,1,0,-0.001\n",
         invalidProbability},
        {"not_a_number.csv", "SEX,AGE,1950-1954,1955-1959\n0,0,0,1\n0,1,0,nan\n",
         invalidProbability},
        {"min_equals_max.csv", "SEX,AGE,1950\n0,10,0\n0,10,0\n",
         "Invalid value(s) for minimum and maximum initiation ages\n read in from file %s"},
        {"negative_race.csv", "RACE,SEX,AGE,1950\n-1,0,10,0\n-1,0,11,0\n",
         "Invalid value read in for dimensions from file %s. Race: 0, Sex: 1, Cohorts: 1. "
         "Expected all values > 0. Check that the dimensions line (line 2) is correctly "
         "formatted as: race_count,sex_count,cohort_count,min_age,max_age"},
        {"bad_cohort.csv", "SEX,AGE,1950-1940\n0,10,0\n0,11,0\n",
         "Invalid Year of Birth Cohort value(s).\nStart Year = 1950, End Year = 1940.\nRead in "
         "from file %s for cohort range: 0\n\n\n"},
        {"cohorts_unsorted.csv", "SEX,AGE,1960-1969,1950-1959\n0,10,0,0\n0,11,0,0\n",
         "Birth cohorts in file %s must be ascending and must not overlap: cohort 1 "
         "(1950-1959) follows 1960-1969."},
        {"cohort_year_too_large.csv", "SEX,AGE,1950-40000\n0,10,0\n0,11,0\n",
         "Value 40000 read from file %s for a birth cohort year is outside the supported "
         "range 1 to 32767."},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        std::string path = dir.Write(c.name, c.content);
        auto sim = EmptySimulator();
        Thrown t = LoadInit(*sim, path);
        std::string expected = c.message;
        if (!expected.empty()) {
            std::size_t f = expected.find("%f");
            if (f != std::string::npos) {
                std::string content = c.content;
                // Takes the offending value from the content itself, which works only if it is the
                // last field of the file and a single newline follows, removed by pop_back. For
                // above_one.csv this gives 1.0000001, which %f rounds to 1.000000, so the expected
                // message shows a value that looks valid.
                std::string value = content.substr(content.rfind(',') + 1);
                value.pop_back();
                char formatted[64];
                std::snprintf(formatted, sizeof formatted, "%f", std::stod(value));
                expected.replace(f, 2, formatted);
            }
            // The position of %s is looked up only now, because filling in the value may have
            // shifted it.
            expected.replace(expected.find("%s"), 2, path);
        }
        EXPECT_EQ(t.message, expected);
    }
}

TEST(LoadProbabilityData, CessationMustMatchInitiation) {
    ScratchDir dir;
    struct Case {
        const char* name;
        const char* content;
        const char* message;
    };
    // The initiation table has 1 race, 2 sexes and the cohorts 1950-1951 and 1952-1952. Cohorts
    // are numbered from 0, so "column 1" is the second. In one_sex.csv both rows have sex 0, which
    // gives a count of 1 against 2. In the legacy case the second cohort starts in the same year,
    // and a different end year alone is enough to fail.
    const Case cases[] = {
        {"other_years.csv", "SEX,AGE,1950-1951,1953\n0,10,0,0\n1,11,0,0\n",
         "Mismatching cohorts between Initiation and Cessation files at column 1: "
         "init=1952-1952, cess=1953-1953."},
        {"one_sex.csv", "SEX,AGE,1950-1951,1952\n0,10,0,0\n0,11,0,0\n",
         "Mismatch between cohort values from Initiation and Cessation Files.\n            "
         "Race: Init = 1, Cess = 1\nSex: Init = 2, Cess = 1\nNum Cohorts: Init = 2, Cess = 2\n"},
        {"other_ages.csv", "SEX,AGE,1950-1951,1952\n0,30,0,0\n1,45,0,0\n", ""},
        {"legacy_end_differs.txt", "2\n1,2,2,10,20\nx,x,x,1950-1951,1952-1953\n0,0,10,0,0\n",
         "Mismatching starting cohorts between Initiation and Cessation probability files\n"
         "For range : 1\n1952 read from initiation file.\n1953 read from cessation file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        auto sim = table_test::WithTinyInitiation();
        std::string path = dir.Write(c.name, c.content);
        Thrown t = Catch([&] { sim->LoadProbabilityData(path.c_str(), CESSATION_DATA); });
        // None of these messages contains the path, so they are compared as they stand, with no
        // placeholder to fill in.
        EXPECT_EQ(t.message, c.message);
        if (*c.message == '\0') {
            // Ages do not have to match: the initiation table covers 10 to 20, while this
            // cessation table keeps its own range of 30 to 45.
            EXPECT_EQ(sim->gwMinCessAge, 30);
            EXPECT_EQ(sim->gwMaxCessAge, 45);
        }
    }
}

TEST(LoadProbabilityData, LegacyPreambleAndCohortLine) {
    struct Case {
        const char* name;
        const char* content;
        const char* message;  // %s: the path
        // Set to false only for no_cohort_line.txt. With the rows appended, the first of them
        // would be read as the missing cohort line and the file would fail in another way.
        bool withRows = true;
    };
    const char* rows = "0,0,10,0\n0,0,11,0\n";
    const Case cases[] = {
        {"l_below_two.txt", "1\n1,1,1,10,20\nx,x,x,1950-1959\n",
         "Invalid value: 1 for location of first data line read in from file %s. Expected a "
         "value >= 2 (typically 5 for initiation/cessation, 7 for CPD). File may be missing "
         "VLM-compatible headers."},
        {"eof_before_l.txt", "9,dimensions on line 9\ntext\n",
         "Error in  file %s, End of File reached before location of first data line as "
         "specified in line 1\n"},
        {"zero_sexes.txt", "3\nfree text\n1,0,1,10,20\nx,x,x,1950-1959\n",
         "Invalid value read in for dimensions from file %s. Race: 1, Sex: 0, Cohorts: 1. "
         "Expected all values > 0. Check that the dimensions line (line 3) is correctly "
         "formatted as: race_count,sex_count,cohort_count,min_age,max_age"},
        {"no_cohort_line.txt", "2\n1,1,1,10,20\n", "Error reading second DATA line of file %s",
         false},
        {"single_year.txt", "2\n1,1,1,10,20\nx,x,x,1950\n",
         "Error parsing cohort header at position 0. Expected format 'YYYY-YYYY' (e.g., "
         "'1908-1908') but found invalid or missing value. File: %s. This usually means the "
         "file header uses single-year format (e.g., '1908') instead of range format. Please "
         "convert headers to use range format."},
        {"start_not_number.txt", "2\n1,1,2,10,20\nx,x,x,1950-1959,abc-1969\n",
         "Error parsing cohort start year at position 1. Could not parse 'abc' as integer. "
         "File: %s. Header may be missing or in wrong format."},
        {"end_missing.txt", "2\n1,1,1,10,20\nx,x,x,1950-\n",
         "Error parsing cohort end year at position 0. Expected format 'YYYY-YYYY' but found "
         "invalid or missing value. File: %s"},
        {"short_dimensions.txt", "2\n1,1,1,10\n",
         "Line 2 of file %s has 4 fields but 5 are needed."},
        {"too_large.txt", "2\n30000,30000,1,0,20000\nx,x,x,1950-1959\n",
         "The dimensions read from file %s would give a table of more than 134217728 cells."},
        {"valid.txt", "2\n1,1,1,10,11\nx,x,x,1950-1959\n", ""},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        std::string path = dir.Write(c.name, std::string(c.content) + (c.withRows ? rows : ""));
        auto sim = EmptySimulator();
        Thrown t = LoadInit(*sim, path);
        std::string expected = c.message;
        if (!expected.empty()) expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(t.message, expected);
    }
}

TEST(LoadProbabilityData, MalformedLinesNameTheFileAndLine) {
    ScratchDir dir;
    // The array keeps the NUL in the middle of the text. The escape ends at the comma; an octal
    // digit directly after \0 would become part of it and change the character.
    static const char kNulContent[] = "SEX,AGE,1950\n0,10,0\n0,1\0,0\n0,11,0\n";
    std::string longLine = "0,12," + std::string(3000, '0') + "\n";
    struct Case {
        const char* name;
        // A std::string, unlike in the other case tables, because content may hold a NUL and may
        // be built at run time.
        std::string content;
        std::string message;  // %s: the path
    };
    const Case cases[] = {
        {"short_row.csv", "SEX,AGE,1950,1951\n0,10,0,0\n\n0,11,0\n",
         "Line 4 of file %s has 3 fields but 4 are needed."},
        {"long_row.csv", "SEX,AGE,1950\n0,10,0\n0,11,0\n" + longLine,
         "Line 4 of file %s is longer than the 2999 characters a line may hold."},
        {"long_header.csv", "SEX,AGE," + std::string(3000, '1') + "\n0,10,0\n",
         "Line 1 of file %s is longer than the 2999 characters a line may hold."},
        {"nul_byte.csv", std::string(kNulContent, sizeof kNulContent - 1),
         "Line 3 of file %s contains a NUL character."},
        // Blank lines are not counted: the bad row is data line 2.
        {"blank_then_bad.csv", "SEX,AGE,1950\n0,10,0\n\n   \n0,11,2\n",
         "Invalid Probability: 2.000000 read for Birth Cohort: 1950 - 1950\nRead from file %s "
         "at line                      number 2.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        std::string path = dir.Write(c.name, c.content);
        auto sim = EmptySimulator();
        Thrown t = LoadInit(*sim, path);
        std::string expected = c.message;
        if (!expected.empty()) expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(t.message, expected);
    }
    // The longest line that fits (its end cut off at the buffer's edge) loads.
    std::string row = "0,11," + std::string(2993, '0') + "\r\n";
    // "0,11," and 2993 zeros are 2998 characters. The carriage return makes 2999, the most a line
    // may hold, and the newline is the one that no longer fits. Changing the padding by a single
    // character would move the test off this edge.
    ASSERT_EQ(row.size(), 3000u);
    std::string path = dir.Write("exact_fit.csv", "SEX,AGE,1950\r\n0,10,0\r\n" + row);
    auto sim = EmptySimulator();
    EXPECT_FALSE(LoadInit(*sim, path).thrown);
    // The long row is the only one with age 11, so the maximum age shows that it was really read.
    // Its string of zeros is simply the probability 0.
    EXPECT_EQ(sim->gwMaxInitAge, 11);
}

TEST(LoadProbabilityData, InvalidByVariableCombination) {
    ConsoleCapture console;
    ScratchDir dir;
    // The sex of a row must exist in the cessation file's (equal) dimensions, and the
    // age lie in the file's own range: a cessation row for sex 2 fails.
    auto sim = table_test::WithTinyInitiation();
    // This needs the legacy layout, where the dimensions are stated: 1 race, 2 sexes and 2 cohorts
    // agree with the initiation table, so the file passes the comparison and fails at its second
    // row. In a CSV file the row for sex 2 would raise the sex count to 3 and the files would be
    // reported as mismatching.
    std::string path = dir.Write(
        "cess.txt", "2\n1,2,2,10,20\nx,x,x,1950-1951,1952-1952\n0,0,10,0,0\n0,2,11,0,0\n");
    Thrown t = Catch([&] { sim->LoadProbabilityData(path.c_str(), CESSATION_DATA); });
    EXPECT_EQ(t.message,
              "Invalid By-Variable Combination, Race = 0, Sex = 2, Age = 11\n Read form "
              "file " +
                  path + " at line                number 2");
    EXPECT_EQ(t.callPath, "Error|LoadProbabilityData()");
    EXPECT_EQ(t.type, GENERAL_ERROR);
}

// Throws a standard exception and not one of the loader's own errors, which is what leads to the
// general handler.
void ThrowingWrite(platform::Stream, const char*, std::size_t) {
    throw std::runtime_error("console gone");
}
// These two fill the remaining hooks and do nothing, so the write hook is the only one that can
// fail.
void NoFlush(platform::Stream) {}
void NoWarn(const char*) {}

TEST(LoadProbabilityData, OtherFailuresBecomeUnknownErrors) {
    // A short file makes the loader print its warning; a host console that fails
    // there is a failure the loader does not know.
    ScratchDir dir;
    // Ages 10 to 12 with one race and one sex need three rows, and the file has two, so the
    // warning is printed.
    std::string path = dir.Write("short.csv", "SEX,AGE,1950\n0,10,0\n0,12,0\n");
    auto sim = EmptySimulator();
    platform::InstallHooks({&ThrowingWrite, &NoFlush, &NoWarn, false});
    Thrown t = LoadInit(*sim, path);
    // The hooks apply to the whole process, so they are removed before any expectation is checked.
    // This line is reached because LoadInit returns the failure instead of letting it pass
    // through.
    platform::ResetHooks();
    EXPECT_EQ(t.message, "Unkown Error Occurred.\n");
    // An unknown failure has no "Error|" in front of the function name, unlike the errors the
    // loader raises itself.
    EXPECT_EQ(t.callPath, "LoadProbabilityData()");
    // The exception came from inside the loader while it was printing, and the mutex must be free
    // after this path too.
    ASSERT_TRUE(Smoking_Simulator::dataMutex.try_lock());
    Smoking_Simulator::dataMutex.unlock();
}

TEST(LoadProbabilityData, ReloadingReplacesTheTable) {
    ConsoleCapture console;
    auto sim = table_test::WithTinyInitiation();
    // Loads into a simulator that already holds a table, this time from the layout with a RACE
    // column. The first-cohort cell for age 12 is 1.0 in both files, so the check shows that the
    // new table, its strides and its minimum age still fit together after the second load.
    sim->LoadProbabilityData(Fixture("tiny_race/smok/initiation.csv").c_str(), INITIATION_DATA);
    EXPECT_EQ(InitCell(*sim, 0, 0, 0, 12), 1.0);
}

}  // namespace
