// Cigarettes-per-day table (both layouts, skipped rows, the initiation coverage
// check and its notes) and the older intensity table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_test_support.h"

namespace {

using table_test::Catch;
using table_test::ConsoleCapture;
using table_test::FixtureSet;
using table_test::ReadFile;
using table_test::ScratchDir;
using table_test::Thrown;
using table_test::WithTinyInitiation;

// Returns the address of the first category of a cell, so the caller indexes the categories from
// there. `cohort` is a position, not a year, and `age` must not lie below the table's first age.
// In the tiny table, race 0, sex 0, cohort 1 and age 12 give 0 + 0 + 22 + (12 - 10) * 2 = 26.
const double* CPDCell(const Smoking_Simulator& sim, int race, int sex, int cohort, int age) {
    return sim.gdCPDProbs + race * sim.giCPDRaceStride + sex * sim.giCPDSexStride +
           cohort * sim.giCPDCohortStride + (age - sim.giMinCPDAge) * sim.giCPDAgeStride;
}

// Turns a thrown load error into a value, so tests can compare its message and call path or simply
// ask whether anything was thrown.
Thrown LoadCPD(Smoking_Simulator& sim, const std::string& path) {
    return Catch([&] { sim.LoadCPDFile(path.c_str()); });
}

// The tiny CPD file without the rows for which `drop` is true.
std::string TinyCPDWithout(bool (*drop)(const std::string& row)) {
    std::string all = ReadFile(FixtureSet("tiny").cpd), kept;
    std::size_t pos = 0;
    while (pos < all.size()) {
        // Each row is cut just past its newline, so the fixture has to end with one. `drop` sees
        // the row including that newline and must allow for it when comparing whole rows.
        std::size_t end = all.find('\n', pos) + 1;
        std::string row = all.substr(pos, end - pos);
        // Position 0 is the header. It is kept without asking `drop`, since the columns cannot be
        // read without it.
        if (pos == 0 || !drop(row)) kept += row;
        pos = end;
    }
    return kept;
}

// Loads the same data from the CSV and the legacy layout and expects identical tables. The strides
// are checked first because `CPDCell` depends on them.
TEST(LoadCPDFile, TinyTablesInBothLayouts) {
    ConsoleCapture console;
    auto csv = WithTinyInitiation();
    csv->LoadCPDFile(FixtureSet("tiny").cpd.c_str());
    EXPECT_EQ(csv->gwNumSmokingGrps, 2);
    EXPECT_EQ(csv->gwNumIntensityGrps, 2);
    EXPECT_EQ(csv->giMinCPDAge, 10);
    EXPECT_EQ(csv->giMaxCPDAge, 20);
    // Strides build up from the inside: 2 categories per age, times 11 ages from 10 to 20 is 22,
    // times 2 cohorts is 44, times 2 sexes is 88. The grid has 2 * 2 * 11 = 44 rows.
    EXPECT_EQ(csv->giCPDAgeStride, 2);
    EXPECT_EQ(csv->giCPDCohortStride, 22);
    EXPECT_EQ(csv->giCPDSexStride, 44);
    EXPECT_EQ(csv->giCPDRaceStride, 88);
    EXPECT_EQ(csv->giCPDRowsLoaded, 44);
    EXPECT_EQ(csv->giCPDRowsSkipped, 0);
    EXPECT_EQ(CPDCell(*csv, 0, 0, 1, 12)[0], 0.0);
    EXPECT_EQ(CPDCell(*csv, 0, 0, 1, 12)[1], 1.0);

    auto legacy = WithTinyInitiation();
    legacy->LoadCPDFile(table_test::LegacySet().cpd.c_str());
    // 88 values are one full race block, which is the whole table for the single race here, so
    // empty cells are compared too.
    EXPECT_EQ(std::vector<double>(legacy->gdCPDProbs, legacy->gdCPDProbs + 88),
              std::vector<double>(csv->gdCPDProbs, csv->gdCPDProbs + 88));
    EXPECT_EQ(console.Err(), "");
}

// Five category columns after the optional RACE column must give five groups, with nothing in the
// code under test fixed to two.
TEST(LoadCPDFile, CategoryCountComesFromTheHeader) {
    ScratchDir dir;
    ConsoleCapture console;
    std::string path =
        dir.Write("five.csv",
                  "RACE,SEX,START_YOB,END_YOB,AGE,C1,C2,C3,C4,C5\n0,0,1952,1952,30,.2,.2,.2,.2,.2\n"
                  "0,0,1952,1952,31,-1,2,.,0,0\n");
    auto sim = WithTinyInitiation();
    ASSERT_FALSE(LoadCPD(*sim, path).thrown);
    EXPECT_EQ(sim->gwNumSmokingGrps, 5);
    EXPECT_EQ(sim->giCPDAgeStride, 5);
    // Values are not range checked; "." leaves the cell empty.
    EXPECT_EQ(CPDCell(*sim, 0, 0, 1, 31)[0], -1.0);
    EXPECT_EQ(CPDCell(*sim, 0, 0, 1, 31)[1], 2.0);
    // A dot stores nothing, so the cell keeps `kNoData`, which differs from the explicit zeros in
    // the columns after it.
    EXPECT_EQ(CPDCell(*sim, 0, 0, 1, 31)[2], kNoData);
}

TEST(LoadCPDFile, RowsOfOtherCohortsAreCountedAndSkipped) {
    ScratchDir dir;
    ConsoleCapture console;
    // One row fewer than the tiny file keeps the line count within grid + skipped.
    std::string content =
        TinyCPDWithout([](const std::string& row) { return row == "1,1950,1951,20,0,1\n"; }) +
        "0,1950,1950,12,1,0\n"  // start matches, end differs
        "0,1940,1944,12,1,0\n"  // no such cohort
        "7,1940,1944,12,1,0\n"  // invalid sex: still only skipped
        "0,1952,1952,12,.,.\n"  // keeps the earlier values
        "\n";
    // The tiny file has 44 rows. One is dropped and the row of dots is added, which makes 44
    // loaded rows, and three more have foreign cohorts. That gives 47 lines against a limit of 44
    // + 3. The blank line is not counted.
    std::string path = dir.Write("skipped.csv", content);
    auto sim = WithTinyInitiation();
    ASSERT_FALSE(LoadCPD(*sim, path).thrown);
    EXPECT_EQ(sim->giCPDRowsLoaded, 44);
    EXPECT_EQ(sim->giCPDRowsSkipped, 3);
    // The row of dots names the same cell as an earlier numeric row and counts as loaded, but it
    // must not erase the 1.0 already stored.
    EXPECT_EQ(CPDCell(*sim, 0, 0, 1, 12)[1], 1.0);
    // The note appears because rows were skipped; the tiny tables, with none skipped, load
    // silently.
    EXPECT_EQ(console.Err(),
              "[INFO] CPD file: 44 rows loaded, 3 rows skipped (cohort labels not "
              "matching initiation cohorts).\n");
}

// Checks both sides of the coverage rule: a cell is required where smoking can start, and may be
// missing where it cannot.
TEST(LoadCPDFile, PositiveInitiationNeedsCPDData) {
    ScratchDir dir;
    ConsoleCapture console;
    // Sex 0 starts smoking at 12 for sure; its row for cohort 1952 is missing.
    std::string missing = table_test::Fixture("bad/cpd_missing_positive_init.csv");
    const std::string expected =
        "Initiation probability is positive (1) but no numeric CPD intensity data were loaded "
        "for race=0, sex=0, birth cohort 1952-1952, age=12.\nCheck your CPD_DATA and initiation "
        "(INIT_PROB) files for consistency.\n";
    auto sim = WithTinyInitiation();
    Thrown t = LoadCPD(*sim, missing);
    EXPECT_EQ(t.message, expected);
    EXPECT_EQ(t.callPath, "Error|LoadCPDFile()");
    // A row of dots is no data either.
    std::string dots = dir.Write("dots.csv", ReadFile(missing) + "0,1952,1952,12,.,.\n");
    // The same simulator is loaded again after a failed attempt, so a failure must not block or
    // colour the next load.
    EXPECT_EQ(LoadCPD(*sim, dots).message, expected);

    // Sex 1 never starts (probabilities 0 and "."): its rows are not needed.
    std::string noSexOne = dir.Write(
        "no_sex_one.csv", TinyCPDWithout([](const std::string& row) { return row[0] == '1'; }));
    // Drops the text of the two earlier loads, so the exact comparison below sees the notes of
    // this load alone.
    console.Err().clear();
    EXPECT_FALSE(LoadCPD(*sim, noSexOne).thrown);
    // Removing sex 1 leaves 22 of 44 rows. The load succeeds and says why the gap is harmless
    // instead of staying silent.
    EXPECT_EQ(console.Err(),
              "[INFO] The CPD file has fewer data rows (22) than the full cohort-by-age grid (44) "
              "implied by initiation and cessation cohort definitions.\n"
              "       After checking initiation probabilities, every missing CPD cell corresponds "
              "to an age/cohort slice with no positive initiation risk; you do not need CPD rows "
              "for those combinations.\n");
}

TEST(LoadCPDFile, TooManyLines) {
    ScratchDir dir;
    ConsoleCapture console;
    // Adds a second row for a cell that already has one and a row for an unknown cohort. The
    // duplicate counts as loaded, which gives 45 loaded, 1 skipped and 46 lines where at most 45
    // are allowed.
    std::string path = dir.Write(
        "dup.csv", ReadFile(FixtureSet("tiny").cpd) + "0,1950,1951,10,0,1\n0,1940,1940,10,0,1\n");
    auto sim = WithTinyInitiation();
    // 46 lines against a grid of 44 plus 1 skipped row.
    EXPECT_EQ(LoadCPD(*sim, path).message,
              "Too many lines read from file " + path +
                  ".\n46 were read but 44 were expected based on sex, race, birth cohort and      "
                  "       age values specified in first line of file.");
    // The note about skipped rows is written before the line count is checked, so it appears even
    // though the load fails.
    EXPECT_EQ(console.Err(),
              "[INFO] CPD file: 45 rows loaded, 1 rows skipped (cohort labels not "
              "matching initiation cohorts).\n");
}

// Each case breaks one rule of the CSV or the legacy layout and expects the exact message.
TEST(LoadCPDFile, MalformedFiles) {
    struct Case {
        const char* name;
        const char* content;
        const char* message;  // %s: the path
    };
    const Case cases[] = {
        {"four_fields.csv", "SEX,START_YOB,END_YOB,AGE\n0,1952,1952,12\n",
         "CPD CSV %s: header must be SEX,START_YOB,END_YOB,AGE followed by >=1 CAT* columns."},
        {"five_with_race.csv", "race,SEX,START_YOB,END_YOB,AGE\n0,0,1952,1952,12\n",
         "CPD CSV %s: header must be RACE,SEX,START_YOB,END_YOB,AGE followed by >=1 CAT* "
         "columns."},
        {"no_rows.csv", "SEX,START_YOB,END_YOB,AGE,C1\n0,1952\n", "No data rows in CPD CSV %s"},
        {"ages_equal.csv", "SEX,START_YOB,END_YOB,AGE,C1\n0,1952,1952,12,1\n",
         "Invalid value(s) for minimum and maximum initiation ages\n read in from file %s"},
        {"age_outside.txt", "2\nx,x,x,10,20,1\n0,0,1952,1952,21,1\n",
         "Invalid By-Variable Combination, Race = 0, Sex = 0, Age = 21\n Read form file %s     "
         "           at line number 1"},
        {"short_row.csv", "SEX,START_YOB,END_YOB,AGE,C1,C2\n0,1952,1952,12,1,0\n0,1952,1952,13,1\n",
         "Line 3 of file %s has 5 fields but 6 are needed."},
        {"l_zero.txt", "x\n",
         "Invalid value: 0 for location of first data line read in from file "
         "%s. Expected a value >= 2 (typically 5 for initiation/cessation, 7 "
         "for CPD). File may be missing VLM-compatible headers."},
        {"no_groups.txt", "2\nx,x,x,10,20,0\n", ""},
        {"missing_dir/none.csv", "", ""},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        std::string name = c.name;
        // A slash in the name marks the case whose folder does not exist. For it the path is built
        // but no file is written.
        std::string path =
            name.find('/') == std::string::npos ? dir.Write(name, c.content) : dir.Path(name);
        std::string expected = c.message;
        // The table leaves these two messages empty and they are filled in here.
        if (name == "no_groups.txt") {
            expected = "Invalid value read in for # of smoking intensity groups.";
        } else if (name.find('/') != std::string::npos) {
            expected = "The specified input file '%s' does not exist\n or could not be opened.\n";
        }
        // Replaces the first placeholder only, so a message may name the path once. Messages
        // without one are compared as they stand.
        std::size_t at = expected.find("%s");
        if (at != std::string::npos) expected.replace(at, 2, path);
        // A new simulator per case keeps settings from a failed load out of the next one.
        auto sim = WithTinyInitiation();
        EXPECT_EQ(LoadCPD(*sim, path).message, expected);
    }
    // The order of loading is a precondition: cohorts are defined by the initiation table, so a
    // valid CPD file is still refused without it.
    auto empty = table_test::EmptySimulator();
    ConsoleCapture console;
    EXPECT_EQ(LoadCPD(*empty, FixtureSet("tiny").cpd).message,
              "The initiation probability file must be loaded before the Cigarettes per day data "
              "file.\n");
}

Thrown LoadIntensity(Smoking_Simulator& sim, const std::string& path) {
    return Catch([&] { sim.LoadCPDIntensityProbs(path.c_str()); });
}

// The first line gives the line that holds the dimensions: 1 race, 2 sexes, ages 10 to 11 and 3
// groups. Data rows follow it, each with race, sex, age and one probability per group.
TEST(LoadCPDIntensityProbs, RowsHoldCumulativeDistributions) {
    ScratchDir dir;
    std::string path = dir.Write("intensity.txt",
                                 "3\nolder intensity table\n1,2,10,11,3\n0,0,10,0.25,0.25,0.5\n"
                                 "0,1,11,0,1,0\n");
    auto sim = WithTinyInitiation();
    ASSERT_FALSE(LoadIntensity(*sim, path).thrown);
    EXPECT_EQ(sim->gwNumIntensityGrps, 3);
    EXPECT_EQ(sim->giIntensityAgeStride, 3);
    EXPECT_EQ(sim->giIntensitySexStride, 6);
    EXPECT_EQ(sim->giIntensityRaceStride, 12);
    const double* t = sim->gdIntensityProbs;
    // Each row is stored as a running sum: 0.25, 0.25, 0.5 becomes 0.25, 0.5, 1. The two
    // combinations without a row stay at -1. The last row lands at offset 6 + 3 = 9. The sums are
    // exact in binary, so comparing doubles directly works.
    EXPECT_EQ(std::vector<double>(t, t + 12),
              (std::vector<double>{0.25, 0.5, 1.0, -1, -1, -1, -1, -1, -1, 0, 1, 1}));
}

// Covers the stricter rules of the older table, where values are range checked and gaps within a
// row are errors.
TEST(LoadCPDIntensityProbs, Failures) {
    struct Case {
        const char* name;
        const char* content;
        const char* message;  // %s: the path
    };
    const Case cases[] = {
        {"dot.txt", "2\n1,2,10,11,2\n0,0,10,.,1\n",
         "Value missing for Age : 10 ,Intensity Group : 0\nValue must contain a decimal palce.\n"},
        {"above_one.txt", "2\n1,2,10,11,2\n0,0,10,0.5,0.5\n0,0,11,0.5,1.5\n",
         "Invalid Probability: 1.500000 read for Age : 11 ,Intensity Group : 1\nRead            "
         "          from file %s at line number 2.\n"},
        {"race.txt", "2\n1,2,10,11,2\n1,0,10,0.5,0.5\n",
         "Invalid Race Value: 1\n Read from file %s at line number 1"},
        {"sex.txt", "2\n1,2,10,11,2\n0,2,10,0.5,0.5\n",
         "Invalid Sex Value: 2\n Read from file %s at line number 1"},
        {"age.txt", "2\n1,2,10,11,2\n0,0,12,0.5,0.5\n",
         "Invalid Age Value: 12\n Read from file %s at line number 1"},
        {"groups.txt", "2\n1,2,10,11,0\n",
         "Invalid value read in for # of smoking intensity groups."},
        {"mismatch.txt", "2\n2,1,10,11,2\n",
         "Mismatch between number of races and number of sexes in initiation file and cohorts "
         "from CPD Intensity             file.\nRace: Init = 1, CPD = 2\nSex: Init = 2, CPD = 1\n"},
        {"eof.txt", "4\n1,2,10,11,2\n",
         "Error in  file %s, End of File reached before location of first data line as         "
         "       specified in line 1\n"},
        {"few_lines.txt", "2\n1,2,10,12,2\n0,0,10,0.5,0.5\n0,0,11,0.5,0.5\n",
         "Not enough lines read from file %s.\n2 were read but 3 were expected based on sex, "
         "race, birth cohort             and age values specified in first line of file."},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        std::string path = dir.Write(c.name, c.content);
        std::string expected = c.message;
        // Same placeholder rule as for the CPD messages: one path at most, and none for errors
        // that do not name the file.
        std::size_t at = expected.find("%s");
        if (at != std::string::npos) expected.replace(at, 2, path);
        auto sim = WithTinyInitiation();
        Thrown t = LoadIntensity(*sim, path);
        EXPECT_EQ(t.message, expected);
        // The call path is the same for each failure, so an error raised deeper down must still be
        // reported under the loader's name.
        EXPECT_EQ(t.callPath, "Error|LoadCPDIntensityProbs()");
    }
}

}  // namespace
