// Mortality table: both layouts, the birth-year axis up to 2300, value rules and
// the line-count limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_test_support.h"

namespace {

using table_test::Catch;
using table_test::ConsoleCapture;
using table_test::FixtureSet;
using table_test::ScratchDir;
using table_test::Thrown;
using table_test::WithTinyInitiation;

// Turns a position into an offset in the flat table. Race and sex are zero-based indexes, while
// year and age are the real values and are shifted by the loaded minimums, so 1951 in a table
// starting at 1950 is row 1 of the year axis. Nothing is bounds-checked: call it only after a
// successful load and with a year and age inside the loaded range.
double MortCell(const Smoking_Simulator& sim, int race, int sex, int year, int age, int value) {
    return sim.gdMortProbs[race * sim.giMortRaceStride + sex * sim.giMortSexStride +
                           (year - sim.gwMinMortYear) * sim.giMortYearStride +
                           (age - sim.gwMinMortAge) * sim.giMortAgeStride + value];
}

// Hands a failed load back as a value, so a test can compare the message and call path instead of
// unwinding. On success the result has thrown set to false.
Thrown LoadMort(Smoking_Simulator& sim, const std::string& path) {
    return Catch([&] { sim.LoadMortalityFile(path.c_str()); });
}

TEST(LoadMortalityFile, TinyTablesInBothLayoutsRunTo2300) {
    auto csv = WithTinyInitiation();
    csv->LoadMortalityFile(FixtureSet("tiny").mort.c_str());
    EXPECT_EQ(csv->gwMinMortYear, 1950);
    EXPECT_EQ(csv->gwMaxMortYear, 2300);
    EXPECT_EQ(csv->gwMinMortAge, 0);
    EXPECT_EQ(csv->gwMaxMortAge, 30);
    // Each stride is the size of everything nested inside it: 6 values per age, 31 ages (0 to 30)
    // making 186 cells per year, 351 years (1950 to 2300) making 65286 per sex, and two sexes
    // making 130572 per race.
    EXPECT_EQ(csv->giMortAgeStride, 6);
    EXPECT_EQ(csv->giMortYearStride, 6 * 31);
    EXPECT_EQ(csv->giMortSexStride, (2301 - 1950) * 6 * 31);
    EXPECT_EQ(csv->giMortRaceStride, 2 * (2301 - 1950) * 6 * 31);
    EXPECT_EQ(MortCell(*csv, 0, 1, 1951, 25, 5), 1.0);
    EXPECT_EQ(MortCell(*csv, 0, 1, 1951, 24, 0), 0.0);
    EXPECT_EQ(MortCell(*csv, 0, 1, 2300, 30, 5), kNoData);  // the last cell, no row

    // The legacy file's dimensions line names 2100 as its last year.
    auto legacy = WithTinyInitiation();
    legacy->LoadMortalityFile(table_test::LegacySet().mort.c_str());
    EXPECT_EQ(legacy->gwMaxMortYear, 2300);
    // The count comes from the CSV table's strides and is applied to both pointers, so the
    // comparison relies on both tables having the same dimensions. It covers the cells without a
    // row as well as the filled ones.
    std::size_t cells = static_cast<std::size_t>(csv->giMortRaceStride) * csv->gwNumRaces;
    EXPECT_EQ(std::vector<double>(legacy->gdMortProbs, legacy->gdMortProbs + cells),
              std::vector<double>(csv->gdMortProbs, csv->gdMortProbs + cells));
}

TEST(LoadMortalityFile, ValuesAndTheirChecks) {
    ScratchDir dir;
    ConsoleCapture console;
    const std::string header = "SEX,YOB,AGE,V0,V1,V2,V3,V4,V5\n";
    // A dot has no special meaning here: it reads as 0. Exactly 1 is a probability.
    // A byte-order mark before the header is passed over as in the other tables.
    auto sim = WithTinyInitiation();
    std::string good = dir.Write(
        "good.csv", "\xEF\xBB\xBF" + header + "0,1960,0,.,1,0,0,0,0\n1,1961,1,0,0,0,0,0,0\n");
    ASSERT_FALSE(LoadMort(*sim, good).thrown);
    EXPECT_EQ(MortCell(*sim, 0, 0, 1960, 0, 0), 0.0);
    EXPECT_EQ(MortCell(*sim, 0, 0, 1960, 0, 1), 1.0);
    // The only 1961 row is for sex 1 at age 1, so the sex 0 cell lies inside the grid but was
    // never filled. It must differ from the "." cell above, which was read and holds 0.
    EXPECT_EQ(MortCell(*sim, 0, 0, 1961, 0, 0), kNoData);

    // The message names the row's own birth year, in both places.
    std::string bad = dir.Write(
        "bad.csv",
        header + "0,1960,0,0,0,0,0,0,0\n\n0,1961,1,0,0,0,0,1.5,0\n0,1962,1,0,0,0,0,0,0\n");
    // The bad row is the fourth physical line, but the message says 2 because neither the header
    // nor the blank line is counted. The load goes into a simulator that already holds the table
    // from the good file.
    Thrown t = LoadMort(*sim, bad);
    EXPECT_EQ(t.message,
              "Invalid Probability: 1.500000 read for Birth Cohort: 1961 - 1961\nRead "
              "from file " +
                  bad + " at line number 2.\n");
    EXPECT_EQ(t.callPath, "Error|LoadMortalityFile()");
}

TEST(LoadMortalityFile, RowsOutsideTheGridAreRejected) {
    ScratchDir dir;
    struct Case {
        const char* name;
        const char* content;
        const char* message;  // %s: the path
    };
    // Expected texts are compared character by character, so the wording and the run of blanks
    // have to match what the loader prints.
    const char* yearAfter2300 =
        "Invalid By-Variable Combination, Race = 0, Sex = 0, Year = 2301, Age = 1\n Read form file "
        "%s                at line number 2";
    const Case cases[] = {
        {"year_2301.csv", "SEX,YOB,AGE,A,B,C,D,E,F\n0,2300,0,0,0,0,0,0,0\n0,2301,1,0,0,0,0,0,0\n",
         yearAfter2300},
        {"year_below.txt",
         "2\nx,x,1950,2100,0,10\n0,0,1950,0,0,0,0,0,0,0\n0,1,1949,3,0,0,0,0,0,0\n",
         "Invalid By-Variable Combination, Race = 0, Sex = 1, Year = 1949, Age = 3\n Read form "
         "file %s                at line number 2"},
        {"race_one.txt", "2\nx,x,1950,2100,0,10\n1,0,1950,0,0,0,0,0,0,0\n",
         "Invalid By-Variable Combination, Race = 1, Sex = 0, Year = 1950, Age = 0\n Read form "
         "file %s                at line number 1"},
        {"five_values.csv", "SEX,YOB,AGE,A,B,C,D,E,F\n0,1950,0,0,0,0,0,0,0\n0,1950,1,0,0,0,0,0\n",
         "Line 3 of file %s has 8 fields but 9 are needed."},
        {"ages_equal.txt", "2\nx,x,1950,2100,10,10\n",
         "Invalid value(s) for minimum and maximum initiation ages\n read in from file %s"},
        {"l_below_two.txt", "0\nx,x,1950,2100,0,10\n",
         "Invalid value: 0 for location of first data line to read in from file %s"},
        {"first_year_after_2300.txt", "2\nx,x,2301,2400,0,10\n",
         "Value 2301 read from file %s for the first birth year is outside the supported range "
         "-32768 to 2300."},
        {"no_rows.csv", "RACE,SEX,YOB,AGE\n\n", "No data rows in mortality CSV %s"},
        {"bad_header.csv", "YOB,SEX,AGE\n1950,0,0,0,0,0,0,0,0\n",
         "CSV header in %s must start with RACE or SEX (omit RACE column to assume race=0)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        auto sim = WithTinyInitiation();
        std::string path = dir.Write(c.name, c.content);
        std::string expected = c.message;
        // Every message in this table must contain %s: without it find returns npos and replace
        // throws std::out_of_range.
        expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(LoadMort(*sim, path).message, expected);
    }
}

TEST(LoadMortalityFile, TooManyLinesAfterTheWholeFile) {
    // From 2299: 2 years x 2 sexes x 1 race x 2 ages = 8 rows at most.
    ScratchDir dir;
    ConsoleCapture console;
    std::string rows = "SEX,YOB,AGE,A,B,C,D,E,F\n";
    for (int i = 0; i < 8; ++i) rows += "0,2299,0,0.25,0,0,0,0,0\n";
    // This is the only row with age 1, so it widens the age axis to two ages. It is also the ninth
    // row: the limit counts rows read, not distinct cells, and the eight identical rows before it
    // all count.
    rows += "1,2300,1,0.5,0,0,0,0,0\n";
    auto sim = WithTinyInitiation();
    std::string nine = dir.Write("nine.csv", rows);
    EXPECT_EQ(LoadMort(*sim, nine).message,
              "Too many lines read from file " + nine +
                  ".\n8 max were expected based on sex, race, birth cohort and age            "
                  "values specified in first line of file.\n9 were read in.\n");
    // Within the limit, a duplicate simply overwrites the earlier row.
    std::string eightRows = "SEX,YOB,AGE,A,B,C,D,E,F\n";
    for (int i = 0; i < 6; ++i) eightRows += "0,2299,0,0.25,0,0,0,0,0\n";
    eightRows += "0,2299,0,0.75,0,0,0,0,0\n1,2300,1,0.5,0,0,0,0,0\n";
    auto again = WithTinyInitiation();
    ASSERT_FALSE(LoadMort(*again, dir.Write("eight.csv", eightRows)).thrown);
    // Six rows wrote 0.25 to this cell before the seventh wrote 0.75, so the value shows that the
    // last row wins.
    EXPECT_EQ(MortCell(*again, 0, 0, 2299, 0, 0), 0.75);
}

TEST(LoadMortalityFile, NeedsInitiationAndFitsItsBuffer) {
    ScratchDir dir;
    ConsoleCapture console;
    // This simulator has no initiation table, so even a well-formed mortality file must be
    // refused.
    auto empty = table_test::EmptySimulator();
    Thrown t = LoadMort(*empty, FixtureSet("tiny").mort);
    EXPECT_EQ(t.message,
              "Initiation Probabilies must be loaded before the mortality probabilities.\n");
    EXPECT_EQ(t.callPath, "Error|LoadMortalityFile()");

    auto sim = WithTinyInitiation();
    // The nine fields with their commas take 21 characters, and the blanks bring the line to 1021.
    // Blank padding counts towards the limit of 1000, so the line is refused for its length.
    std::string path = dir.Write("long.csv", "SEX,YOB,AGE,A,B,C,D,E,F\n0,1950,0,0,0,0,0,0,0," +
                                                 std::string(1000, ' ') + "\n");
    EXPECT_EQ(LoadMort(*sim, path).message,
              "Line 2 of file " + path + " is longer than the 1000 characters a line may hold.");
}

}  // namespace
