/*
 * Runs configuration files through RunWebVersion and RunWebVersionWithOutcome and pins what
 * reaches the output file, the error file and the console. The fixture joins table lines, the two
 * file paths and a body chosen by the test, then runs the result and keeps the console text. A
 * problem in the settings stops the run with result 1, whereas a refused person is recorded as an
 * ERROR result and the run still returns 0. The withheld-tags flag and the interrupt probe are
 * process-wide, so tests that touch them must leave them reset.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/smoking_simulator.h"
#include "legacy/run_web_version.h"
#include "legacy_test_support.h"
#include "platform/console.h"
#include "platform/interrupt.h"

namespace {

using legacy_test::ConsoleCapture;
using legacy_test::CountOf;
using legacy_test::DataLines;
using legacy_test::Exists;
using legacy_test::ReadFile;
using legacy_test::TableLines;
using legacy_test::TempDir;
using legacy_test::WriteFile;

// The tail of a block for a problem with the run as a whole. Refused persons are reported in
// another layout, with message and call path each on one line, so those tests spell out their text
// instead of using this constant.
const std::string kCallPath = "\n</ERROR>\n<CALLPATH>\nMain:RunWebVersion()\n</CALLPATH>\n";

// Gives each test its own folder with one configuration, output and error path, so results of
// different tests cannot mix.
class LegacyConfigTest : public ::testing::Test {
  protected:
    // The flag is global and a NOTAGS run leaves it set, so it is cleared on both sides: before,
    // for this test, and after, for tests outside this fixture.
    void SetUp() override { gWithHoldTags = false; }
    void TearDown() override { gWithHoldTags = false; }

    std::string OutputPath() const { return dir_ / "out.txt"; }
    std::string ErrorPath() const { return dir_ / "err.txt"; }
    std::string ConfigPath() const { return dir_ / "run.cfg"; }
    std::string Output() const { return ReadFile(OutputPath()); }
    std::string Errors() const { return ReadFile(ErrorPath()); }

    // Tables, output and error file, then `body`.
    std::string Base(const std::string& body) const {
        return TableLines("legacy_random") + "OUTPUTFILE=" + OutputPath() +
               "\nERRORFILE=" + ErrorPath() + "\n" + body;
    }

    // Each run starts without the files of the previous one.
    int Run(const std::string& config) {
        std::filesystem::remove(OutputPath());
        std::filesystem::remove(ErrorPath());
        WriteFile(ConfigPath(), config);
        // The capture lasts until this function returns, so its text is copied into out_ and err_
        // first. They hold the console output of the latest run alone.
        ConsoleCapture console;
        const int result = RunWebVersion(ConfigPath().c_str());
        out_ = console.out();
        err_ = console.err();
        return result;
    }

    // Blocks start and end with a line break, so the expected content of a file with several
    // problems is the plain concatenation of its blocks.
    std::string ErrorBlock(const std::string& message) const {
        return "\n<ERROR>\n" + message + kCallPath;
    }

    TempDir dir_;
    std::string out_, err_;
};

TEST_F(LegacyConfigTest, CleanRunWritesEnvelopeAndLeavesNoErrorFile) {
    // A person the tables refuse is reported, and the run still counts as completed.
    ASSERT_EQ(Run(Base("SEX=1\nYOB=1950\nRACE=1\n")), 0);
    // Race 1 with sex 1 is the refused combination; the report leaves an error file behind
    // although the run returned 0.
    EXPECT_TRUE(Exists(ErrorPath()));
    ASSERT_EQ(Run(Base("SEX=0\nYOB=1951\nRACE=1\nREPEAT=3\nNUM_THREADS=1\n")), 0);
    // A run without errors must not leave an empty error file, so a host can take the file's
    // existence as a sign of trouble.
    EXPECT_FALSE(Exists(ErrorPath()));
    const std::string output = Output();
    EXPECT_EQ(output.find("<RUNINFO>\n<VERSION>6.5.3</VERSION>\n"), 0u);
    EXPECT_NE(output.find("<INPUT_FILE>" + ConfigPath() + "</INPUT_FILE>"), std::string::npos);
    // A key that is absent is echoed as (null). A key that is present with no value gives an empty
    // element instead, as the cessation year test shows.
    EXPECT_NE(output.find("<CESSATION_YR>(null)</CESSATION_YR>"), std::string::npos);
    // The inputs are echoed before the rows, and each row repeats them in the order race, sex,
    // year of birth.
    EXPECT_NE(
        output.find("</RUNINFO>\n<SIMULATION>\n<INPUTS>\n<RACE>\n1\n</RACE>\n<SEX>Male</SEX>\n"
                    "<YOB>1951</YOB>\n<REPEAT>3</REPEAT>\n</INPUTS>\n<RUN>\n1;0;1951;"),
        std::string::npos);
    // The closing tags and their line breaks are exactly 21 characters: 7 for the RUN line and 14
    // for the SIMULATION line.
    EXPECT_EQ(output.substr(output.size() - 21), "</RUN>\n</SIMULATION>\n");
    EXPECT_EQ(DataLines(output).size(), 3u);
}

TEST_F(LegacyConfigTest, KeysAreCaseInsensitiveButTheStrategyValueIsNot) {
    std::string lower = Base("sex=1\nyob=1950\n");
    for (const char* key : {"INIT_PROB=", "CESS_PROB=", "MORTALITY_PROB=", "CPD_DATA=",
                            "OUTPUTFILE=", "ERRORFILE="}) {
        std::string lowered(key);
        for (char& ch : lowered) ch = static_cast<char>(std::tolower(ch));
        // Only the key is replaced, by text of the same length, so the path behind it keeps its
        // case; on a case-sensitive file system a lowered path would not open.
        lower.replace(lower.find(key), lowered.size(), lowered);
    }
    ASSERT_EQ(Run(lower), 0);
    ASSERT_EQ(DataLines(Output()).size(), 1u);
    EXPECT_EQ(DataLines(Output())[0].substr(0, 9), "0;1;1950;");

    // An unknown strategy is reported on the console's error stream and no error file is left,
    // unlike the settings problems below that are written as blocks.
    EXPECT_EQ(Run(Base("SEX=1\nYOB=1950\nRNGSTRATEGY=rngstream\n")), 1);
    EXPECT_EQ(err_, "The specified RNG strategy is invalid: 'rngstream'\n");
    EXPECT_FALSE(Exists(ErrorPath()));
}

// A key matches wherever it stands in a line, but the value is cut by the key's length from the
// line start. For "# SEX=1" the four characters "# SE" are dropped, leaving X=1, which is read as
// sex 0. "SEX = 1" does not contain "SEX=" and so counts as missing, while the space in "SEX= 1"
// is removed.
TEST_F(LegacyConfigTest, KeysAreFoundAnywhereAndSpacesAreRemovedFromValues) {
    struct Case {
        const char* sexLine;
        const char* expectedStart;  // empty: the sex value is missing
    };
    const Case cases[] = {
        {"# SEX=1\n", "0;0;1950;"},  // not a comment: the value is X=1
        {"SEX= 1\n", "0;1;1950;"},
        {"SEX = 1\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sexLine);
        const int result = Run(Base(std::string(c.sexLine) + "YOB=1950\n"));
        if (c.expectedStart[0] == '\0') {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(Errors(), ErrorBlock("Sex value(s) was not found in input file: '" +
                                           ConfigPath() + "'"));
            // The missing value is found before the output file is opened.
            EXPECT_FALSE(Exists(OutputPath()));
        } else {
            ASSERT_EQ(result, 0);
            ASSERT_EQ(DataLines(Output()).size(), 1u);
            EXPECT_EQ(DataLines(Output())[0].substr(0, 9), c.expectedStart);
        }
    }
}

// The reader does not stop at the first problem. Six missing settings and a bad repeat count each
// get a block, in this fixed order, so a user can correct them in one go.
TEST_F(LegacyConfigTest, RequiredSettingsAreReportedTogetherAndNoOutputIsCreated) {
    WriteFile(ConfigPath(), "");
    const std::string config =
        "OUTPUTFILE=" + OutputPath() + "\nERRORFILE=" + ErrorPath() + "\nREPEAT=0\n";
    EXPECT_EQ(Run(config), 1);
    const std::string p = ConfigPath();
    EXPECT_EQ(
        Errors(),
        ErrorBlock("Initiation Probabilities file was not found in input file: '" + p + "'") +
            ErrorBlock("Cessation Probabilities file was not found in input file: '" + p + "'") +
            ErrorBlock("Mortality probabilities file (MORTALITY_PROB or legacy "
                       "LIFETABLE_PROB / OCD_PROB) was not found in input file: '" +
                       p + "'") +
            ErrorBlock("CPD Data file was not found in input file: '" + p + "'") +
            ErrorBlock("Sex value(s) was not found in input file: '" + p + "'") +
            ErrorBlock("Year of Birth value(s) was not found in input file: '" + p + "'") +
            ErrorBlock("Invalid Number of Repetitions: 0,\nValue must be a positive integer "
                       "with a max value of 10000000."));
    // An output path was given, yet no file appears, because the settings are judged first and an
    // earlier result would otherwise be overwritten by a run that cannot start.
    EXPECT_FALSE(Exists(OutputPath()));
}

TEST_F(LegacyConfigTest, RepeatCountLimits) {
    struct Case {
        const char* repeat;
        bool valid;
    };
    // A missing CPD file keeps the valid cases from running their persons.
    const std::string config =
        TableLines("legacy_random")
            .replace(TableLines("legacy_random").find("CPD_DATA="), 9, "CPD_XXXX=");
    // The replacement key has the same nine characters, so the path stays intact but CPD_DATA is
    // absent. Every case therefore returns 1, and the repeat message is what separates valid
    // counts from invalid ones. 10000000 is the largest count allowed, and an empty value is
    // refused rather than replaced by a default.
    for (const Case& c : {Case{"0", false}, Case{"10000001", false}, Case{"", false},
                          Case{"10000000", true}, Case{"1", true}}) {
        SCOPED_TRACE(c.repeat);
        EXPECT_EQ(Run(config + "OUTPUTFILE=" + OutputPath() + "\nERRORFILE=" + ErrorPath() +
                      "\nSEX=0\nYOB=1950\nREPEAT=" + c.repeat + "\n"),
                  1);
        EXPECT_EQ(CountOf(Errors(), "Invalid Number of Repetitions: " + std::string(c.repeat) +
                                        ",\nValue must be"),
                  c.valid ? 0u : 1u);
    }
}

// A seed list with fewer than six values draws a console warning but still runs, with the missing
// places filled by 12345. Values after the sixth are ignored without a message.
TEST_F(LegacyConfigTest, RngStreamSeedTakesUpToSixValues) {
    const std::string body = "SEX=0\nYOB=1950\nREPEAT=20\nNUM_THREADS=1\nRNGSTREAM_SEED=";
    ASSERT_EQ(Run(Base(body + "1,2,3,12345,12345,12345\n")), 0);
    const std::vector<std::string> padded = DataLines(Output());
    EXPECT_EQ(err_, "");

    // The empty field is skipped, so "1, 2,,3" gives 1, 2, 3 and three times 12345, the same rows
    // as the full list above. The echo in the run information shows the text with its space
    // removed but its empty field kept.
    ASSERT_EQ(Run(Base(body + "1, 2,,3\n")), 0);
    EXPECT_EQ(err_, "Error: RNGSTREAM_SEED must contain exactly 6 comma-delimited integers.\n");
    EXPECT_EQ(DataLines(Output()), padded);
    EXPECT_NE(Output().find("<RNGSTREAM_SEED>1,2,,3</RNGSTREAM_SEED>"), std::string::npos);

    ASSERT_EQ(Run(Base(body + "1,2,3,12345,12345,12345,99\n")), 0);
    EXPECT_EQ(err_, "");
    EXPECT_EQ(DataLines(Output()), padded);

    // Changing the first value must change the rows; without this check, the equalities above
    // would also hold if the seed were ignored.
    ASSERT_EQ(Run(Base(body + "7,2,3,12345,12345,12345\n")), 0);
    EXPECT_NE(DataLines(Output()), padded);
}

TEST_F(LegacyConfigTest, AllZeroRngStreamSeedIsRefused) {
    // From state zero the generator would give one number for every draw.
    const std::string body = "SEX=0\nYOB=1950\nREPEAT=20\nNUM_THREADS=1\nRNGSTREAM_SEED=";
    const std::string p = ConfigPath();
    // A seventh value does not rescue six zeros, because it is not used. 4294967296 is 2 to the
    // 32nd power and counts as zero, so the list holding it is refused too.
    for (const char* seed : {"0,0,0,0,0,0", "0,0,0,0,0,0,7", "0,0,0,4294967296,0,0"}) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(Run(Base(body + seed + "\n")), 1);
        EXPECT_EQ(Errors(), ErrorBlock(std::string("Invalid RNGSTREAM_SEED: '") + seed +
                                       "' found in input file: '" + p +
                                       "'. The six seed values must not all be zero."));
        // The seed is judged with the other settings, before an output file exists.
        EXPECT_FALSE(Exists(OutputPath()));
    }
    // Refused under either strategy, like any other settings problem.
    EXPECT_EQ(Run(Base("SEX=0\nYOB=1950\nRNGSTRATEGY=MersenneTwister\nNUM_THREADS=1\n"
                       "RNGSTREAM_SEED=0,0,0,0,0,0\n")),
              1);
    EXPECT_NE(Errors().find("Invalid RNGSTREAM_SEED: '0,0,0,0,0,0'"), std::string::npos);
    // Some zeros, or zeros given for only some of the six values, still run.
    for (const char* seed : {"0,0,0,0,0,1", "0,0,0", "1,0,0,0,0,0"}) {
        SCOPED_TRACE(seed);
        // The short list "0,0,0" is accepted because its last three places are filled with 12345,
        // so the state is not all zero.
        EXPECT_EQ(Run(Base(body + seed + "\n")), 0);
        EXPECT_EQ(DataLines(Output()).size(), 20u);
    }
}

// The accepted years are 0 and 1910 to 2200, as in the positional form. The value 1990x is refused
// as a whole rather than read as 1990, and the message repeats the text as it was written.
TEST_F(LegacyConfigTest, CessationYearOutsideTheConsoleRangeIsRefused) {
    const std::string body = "SEX=0\nYOB=1950\nREPEAT=5\nNUM_THREADS=1\nCESSATION_YR=";
    const std::string p = ConfigPath();
    // The values the positional console mode refuses, including those that do
    // not fit the engine's 16-bit year (40000 would run as -25536).
    for (const char* year : {"1909", "2201", "40000", "-1", "1990x"}) {
        SCOPED_TRACE(year);
        EXPECT_EQ(Run(Base(body + year + "\n")), 1);
        EXPECT_EQ(Errors(),
                  ErrorBlock(std::string("Invalid Immediate Cessation Year: '") + year +
                             "' found in input file: '" + p + "'. Valid values are 0, 1910-2200."));
        EXPECT_FALSE(Exists(OutputPath()));
    }
    // Both ends of the range run, and so do 0 and an empty value. The run information echoes what
    // the file said, so the empty value shows as an empty element.
    for (const char* year : {"0", "1910", "2200", ""}) {
        SCOPED_TRACE(year);
        EXPECT_EQ(Run(Base(body + year + "\n")), 0);
        EXPECT_NE(Output().find(std::string("<CESSATION_YR>") + year + "</CESSATION_YR>"),
                  std::string::npos);
    }
}

// Two sexes cannot be paired with three birth years, so the whole run is refused instead of being
// cut to the shorter list.
TEST_F(LegacyConfigTest, VectorValuesMustAgreeInCountOrBeSingle) {
    EXPECT_EQ(Run(Base("SEX=0,1\nYOB=1950,1951,1952\n")), 1);
    EXPECT_EQ(Errors(),
              "\n<ERROR>\nInvalid use of vector values in the input file.\nIf vector values are "
              "used for more than 1 variable,\nthe same number of values must be supplied for each "
              "variable." +
                  kCallPath);
    // This check comes after the output file is opened, so an empty file remains, whereas the
    // settings problems tested above leave none.
    EXPECT_TRUE(Exists(OutputPath()));
    EXPECT_EQ(Output(), "");

    // A single value is reused for every entry of the other lists: 1950 is paired with sex 0 and
    // then with sex 1, and each pair gets a SIMULATION element of its own.
    ASSERT_EQ(Run(Base("SEX=0,1\nYOB=1950\n")), 0);
    const std::vector<std::string> lines = DataLines(Output());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 9), "0;0;1950;");
    EXPECT_EQ(lines[1].substr(0, 9), "0;1;1950;");
    EXPECT_EQ(CountOf(Output(), "<SIMULATION>"), 2u);
}

// The lists pair up as race 1 with repeat 2 and race 0 with repeat 0. The first pair gives two
// refused persons, the second a bad repeat count, and neither stops the run. The trailing comma
// adds no third value, which would make the list lengths disagree.
TEST_F(LegacyConfigTest, VectorCombinationsReportBadPersonsAndRepeatsAndGoOn) {
    ASSERT_EQ(Run(Base("RACE=1,0\nSEX=1\nYOB=1950\nREPEAT=2,0,\n")), 0);
    EXPECT_EQ(Errors(),
              "\n<ERROR>Invalid Race/Sex Combination: 1/1, supplied to Orvandel.</ERROR>\n"
              "<CALLPATH>Error|RunSimulation(short,short,short)</CALLPATH>"
              "\n<ERROR>Invalid Race/Sex Combination: 1/1, supplied to Orvandel.</ERROR>\n"
              "<CALLPATH>Error|RunSimulation(short,short,short)</CALLPATH>"
              "\n<ERROR>\nInvalid Number of Repetitions: 0, \n Value must be a positive integer "
              "with a max value of 10000000.\n</ERROR>\n<CALLPATH>\nMain:RunWebVersion()\n"
              "</CALLPATH>");
    // Two refused persons and one refused repeat count make three ERROR results.
    EXPECT_EQ(CountOf(Output(), "<RESULT>\nERROR\n</RESULT>\n"), 3u);
    EXPECT_EQ(DataLines(Output()).size(), 0u);
    EXPECT_NE(Output().find("<REPEAT>0</REPEAT>\n</INPUTS>\n<RUN>\n<RESULT>\nERROR\n</RESULT>\n"
                            "</RUN>\n</SIMULATION>\n"),
              std::string::npos);
}

// Race, sex and year of birth are judged as written: a value beyond 16 bits is
// refused by its own number, never run as the code it wraps into (65536 wraps
// into race 0, 65537 into sex 1, 67486 and -63586 into 1950), in every path that
// runs persons one after another.
TEST_F(LegacyConfigTest, PersonValuesBeyondSixteenBitsAreRefusedAsWritten) {
    struct Case {
        const char* person;
        const char* message;
    };
    // Besides the values explained above, 4294967296 is 2 to the 32nd power and would become 0 in
    // 32 bits, and -65536 would become sex 0 in 16 bits from the negative side.
    const Case cases[] = {
        {"RACE=65536\nSEX=0\nYOB=1950\n", "Invalid Race Value: 65536, supplied to Orvandel."},
        {"RACE=4294967296\nSEX=0\nYOB=1950\n",
         "Invalid Race Value: 4294967296, supplied to Orvandel."},
        {"SEX=65537\nYOB=1950\n", "Invalid Sex Value: 65537, supplied to Orvandel."},
        {"SEX=-65536\nYOB=1950\n", "Invalid Sex Value: -65536, supplied to Orvandel."},
        {"SEX=0\nYOB=67486\n", "Invalid Year of Birth: 67486, supplied to Orvandel."},
        {"SEX=0\nYOB=-63586\n", "Invalid Year of Birth: -63586, supplied to Orvandel."},
        // The year of birth is judged first, as the simulator judges it.
        {"RACE=65536\nSEX=65536\nYOB=67486\n",
         "Invalid Year of Birth: 67486, supplied to Orvandel."},
    };
    // Repeat settings appended to each person: none, two persons on one thread, and two persons in
    // one segment with four threads allowed.
    const std::string refusals[] = {"", "REPEAT=2\nNUM_THREADS=1\n",
                                    "REPEAT=2\nNUM_SEGMENTS=1\nNUM_THREADS=4\n"};
    for (const Case& c : cases) {
        for (const std::string& repeat : refusals) {
            SCOPED_TRACE(std::string(c.person) + repeat);
            ASSERT_EQ(Run(Base(c.person + repeat)), 0);
            // Each repetition is refused and reported separately, so the expected number of blocks
            // follows the repeat count, or is one without it.
            const std::size_t persons = repeat.empty() ? 1u : 2u;
            EXPECT_EQ(CountOf(Errors(), std::string("\n<ERROR>") + c.message +
                                            "</ERROR>\n<CALLPATH>Error|RunSimulation(short,"
                                            "short,short)</CALLPATH>"),
                      persons);
            EXPECT_EQ(CountOf(Output(), "<RESULT>\nERROR\n</RESULT>\n"), persons);
            EXPECT_EQ(DataLines(Output()).size(), 0u);
        }
    }
    // In vector mode only the combination with the wrapping value is refused.
    ASSERT_EQ(Run(Base("RACE=65537,1\nSEX=0\nYOB=1950\n")), 0);
    EXPECT_EQ(Errors(),
              "\n<ERROR>Invalid Race Value: 65537, supplied to Orvandel.</ERROR>\n"
              "<CALLPATH>Error|RunSimulation(short,short,short)</CALLPATH>");
    // The second combination, race 1 with sex 0, still runs after the first is refused.
    ASSERT_EQ(DataLines(Output()).size(), 1u);
    EXPECT_EQ(DataLines(Output())[0].substr(0, 9), "1;0;1950;");
}

TEST_F(LegacyConfigTest, OverLongValuesAndLinesAreRefused) {
    // The leading zeros leave the number itself a valid year, so it is the length of the text that
    // is refused. Here the vector limit of 19 characters applies, not the line limit tested below.
    EXPECT_EQ(Run(Base("SEX=0,1\nYOB=1950,00000000000000001951\n")), 1);
    EXPECT_EQ(Errors(), ErrorBlock("Value '00000000000000001951' of YOB is longer than 19 "
                                   "characters; vector values are limited to 19 characters."));
    EXPECT_EQ(Output(), "");

    EXPECT_EQ(Run(Base("SEX=0\nYOB=1950\nRNGSTREAM_SEED=" + std::string(1200, '1') + "\n")), 1);
    EXPECT_EQ(Errors(), ErrorBlock("Line 9 of input file '" + ConfigPath() +
                                   "' is longer than 999 characters and was not read."));
    EXPECT_FALSE(Exists(OutputPath()));
}

// The Mersenne Twister strategy is limited to one segment and one thread. Asking for more is an
// error and is not lowered silently, because the results would differ from those requested.
TEST_F(LegacyConfigTest, MersenneTwisterRestrictions) {
    const std::string mt = "SEX=0\nYOB=1950\nRNGSTRATEGY=MersenneTwister\n";
    const std::string segments =
        "MersenneTwister RNG cannot maintain IID properties with multiple segments. "
        "MersenneTwister is restricted to 1 segment. Use RngStream for multiple segments.";
    const std::string threads =
        "MersenneTwister RNG cannot maintain IID properties with parallel execution. "
        "MersenneTwister is restricted to NUM_THREADS=1. Use RngStream for parallel execution.";
    // NUM_THREADS is not given here, and the run is still refused, so leaving it out does not mean
    // one thread. A missing NUM_SEGMENTS draws no complaint.
    EXPECT_EQ(Run(Base(mt)), 1);
    EXPECT_EQ(Errors(), ErrorBlock(threads));
    EXPECT_EQ(Run(Base(mt + "NUM_THREADS=1\nNUM_SEGMENTS=4\n")), 1);
    EXPECT_EQ(Errors(), ErrorBlock(segments));
    // Both restrictions are checked, and the segment message comes first.
    EXPECT_EQ(Run(Base(mt + "NUM_SEGMENTS=4\n")), 1);
    EXPECT_EQ(Errors(), ErrorBlock(segments) + ErrorBlock(threads));
    EXPECT_FALSE(Exists(OutputPath()));
}

// An empty seed and an absent seed are different: SEED_INIT with no value runs like 0, while the
// absent SEED_CESS takes its default of 1468371936. The second run gives both values explicitly
// and must produce the same rows.
TEST_F(LegacyConfigTest, MersenneTwisterSeedsDefaultAndAreChecked) {
    const std::string mt =
        "SEX=0\nYOB=1950\nREPEAT=5\nRNGSTRATEGY=MersenneTwister\nNUM_THREADS=1\n";
    ASSERT_EQ(Run(Base(mt + "SEED_INIT=\n")), 0);
    // The console names the cessation default alone; the mortality and miscellaneous defaults can
    // be seen in the run information.
    EXPECT_EQ(out_, "Using default Cessation Seed\n");
    const std::string output = Output();
    EXPECT_NE(output.find("<INIT_PRNG_SEED></INIT_PRNG_SEED>\n<CESS_PRNG_SEED>1468371936"
                          "</CESS_PRNG_SEED>\n<MORTALITY_PRNG_SEED>1551308340</MORTALITY_PRNG_SEED>"
                          "\n<MISC_PRNG_SEED>1590227640</MISC_PRNG_SEED>"),
              std::string::npos);
    const std::vector<std::string> emptySeed = DataLines(output);

    ASSERT_EQ(Run(Base(mt + "SEED_INIT=0\nSEED_CESS=1468371936\n")), 0);
    EXPECT_EQ(out_, "");
    EXPECT_EQ(DataLines(Output()), emptySeed);

    // All three seeds are reported together. The x comes back as X because the message quotes the
    // value in capitals, and 2147483648 is one above the largest seed. SEED_LIFETABLE is accepted
    // as the older name of the mortality seed.
    EXPECT_EQ(Run(Base(mt + "SEED_INIT=-2\nSEED_LIFETABLE=x\nSEED_MISC=2147483648\n")), 1);
    const std::string p = ConfigPath();
    EXPECT_EQ(Errors(),
              ErrorBlock("Invalid Initiation Seed: '-2' found in input file: '" + p + "'") +
                  ErrorBlock("Invalid mortality seed (SEED_MORTALITY or legacy SEED_LIFETABLE / "
                             "SEED_OCD): 'X' found in input file: '" +
                             p + "'") +
                  ErrorBlock("Invalid Miscellaneous Seed: '2147483648' found in input file: '" + p +
                             "'"));
}

// NOTAGS withholds the envelope of its own run; the next run, without the line,
// starts from the default and writes it again (the flag is process-wide).
TEST_F(LegacyConfigTest, NoTagsHoldsForItsOwnRunOnly) {
    ASSERT_EQ(Run(Base("SEX=0\nYOB=1950\nREPEAT=2\nNOTAGS\n")), 0);
    // The flag stays set when the run has ended; it is the start of the next run that clears it.
    EXPECT_TRUE(gWithHoldTags);
    std::string output = Output();
    EXPECT_EQ(output.find("<SIMULATION>"), std::string::npos);
    EXPECT_EQ(DataLines(output).size(), 2u);
    // One later configuration uses a list of races and the other a single person with repeats, so
    // the tags are checked in both forms of run.
    for (const char* later : {"RACE=1,0\nSEX=1\nYOB=1950\n", "SEX=0\nYOB=1950\nREPEAT=2\n"}) {
        SCOPED_TRACE(later);
        ASSERT_EQ(Run(Base(later)), 0);
        EXPECT_FALSE(gWithHoldTags);
        output = Output();
        EXPECT_NE(output.find("<SIMULATION>"), std::string::npos);
        EXPECT_NE(output.find("</SIMULATION>"), std::string::npos);
    }
}

TEST_F(LegacyConfigTest, ThreadAndSegmentSettingsInTheRunInformation) {
    // Zero is raised to 1 for both settings and counts as an explicit choice, so AUTO_SEGMENTS
    // stays false.
    ASSERT_EQ(Run(Base("SEX=0\nYOB=1950\nNUM_THREADS=0\nNUM_SEGMENTS=0\n")), 0);
    EXPECT_NE(Output().find("<NUM_SEGMENTS>1</NUM_SEGMENTS>\n<NUM_THREADS>1</NUM_THREADS>\n"
                            "<MULTI_THREADED>true</MULTI_THREADED>\n"
                            "<AUTO_SEGMENTS>false</AUTO_SEGMENTS>"),
              std::string::npos);
    // A segment count that is not a number asks for automatic calculation, which starts from the 3
    // threads and the repeat count and arrives at one segment here.
    ASSERT_EQ(Run(Base("SEX=0\nYOB=1950\nNUM_THREADS=3\nNUM_SEGMENTS=abc\n")), 0);
    EXPECT_NE(Output().find("<NUM_SEGMENTS>1</NUM_SEGMENTS>\n<NUM_THREADS>3</NUM_THREADS>\n"
                            "<MULTI_THREADED>true</MULTI_THREADED>\n"
                            "<AUTO_SEGMENTS>true</AUTO_SEGMENTS>"),
              std::string::npos);
    EXPECT_NE(err_.find("Auto-calculated NUM_SEGMENTS=1 (cores=3, repeat=1000"), std::string::npos);
}

// With no usable error file to write to, these failures are thrown as runtime_error instead of
// being returned as 1.
TEST_F(LegacyConfigTest, FilesThatCannotBeOpened) {
    try {
        RunWebVersion((dir_ / "missing.cfg").c_str());
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "The specified input file '" + (dir_ / "missing.cfg") +
                                             "' could not be opened for reading.\n");
    }
    // The file name is stored even though the file could not be opened, so code handling the
    // exception can still read it from the global.
    EXPECT_EQ(gInputFileName, dir_ / "missing.cfg");

    const std::string badError = dir_ / "no/such/err.txt";
    WriteFile(ConfigPath(), TableLines("legacy_random") + "SEX=0\nYOB=1950\nERRORFILE=" + badError +
                                "\nOUTPUTFILE=" + OutputPath() + "\n");
    // The console is captured here rather than through Run, because the exception would leave Run
    // before it had copied the text into err_.
    ConsoleCapture console;
    try {
        RunWebVersion(ConfigPath().c_str());
        FAIL();
    } catch (const std::runtime_error& e) {
        const std::string message =
            "Specified error file: '" + badError + "' could not be opened for writing.\n";
        EXPECT_EQ(std::string(e.what()), message);
        // The message goes to the console as well as into the exception, and the assertion after
        // the handler shows that no output file was created.
        EXPECT_EQ(console.err(), message);
    }
    EXPECT_FALSE(Exists(OutputPath()));
}

TEST_F(LegacyConfigTest, MissingErrorFileAndUnwritableOutput) {
    EXPECT_EQ(
        Run(TableLines("legacy_random") + "SEX=0\nYOB=1950\nOUTPUTFILE=" + OutputPath() + "\n"), 1);
    // Without ERRORFILE the complaint goes to standard output and the call returns 1; it does not
    // throw, unlike an error file that is named but cannot be opened.
    EXPECT_EQ(out_, "Name for Error log file was not found in input file: " + ConfigPath());
    EXPECT_FALSE(Exists(OutputPath()));

    // The error file can be opened in this case, so the bad output path is reported there as an
    // ordinary block.
    const std::string badOutput = dir_ / "no/such/out.txt";
    EXPECT_EQ(Run(TableLines("legacy_random") + "SEX=0\nYOB=1950\nOUTPUTFILE=" + badOutput +
                  "\nERRORFILE=" + ErrorPath() + "\n"),
              1);
    EXPECT_EQ(Errors(), ErrorBlock("Supplied Output file: '" + badOutput +
                                   "', could not be opened for writing."));
}

TEST_F(LegacyConfigTest, TableErrorsGoToTheErrorFile) {
    // The generated table lines begin with INIT_PROB, so cutting them at CESS_PROB drops that
    // first line and leaves the path to the missing file as the one INIT_PROB setting.
    const std::string config =
        "INIT_PROB=" + (dir_ / "none.csv") + "\n" +
        TableLines("legacy_random").substr(TableLines("legacy_random").find("CESS_PROB=")) +
        "OUTPUTFILE=" + OutputPath() + "\nERRORFILE=" + ErrorPath() + "\nSEX=0\nYOB=1950\n";
    EXPECT_EQ(Run(config), 1);
    const std::string errors = Errors();
    EXPECT_EQ(errors.find("\n<ERROR>"), 0u);
    // The engine's error lists the functions it passed through. The test pins the end of that path
    // and the start of the block, leaving the wording between them open.
    EXPECT_NE(errors.find("|LoadProbabilityData()|Smoking_Simulator()</CALLPATH>"),
              std::string::npos);
    EXPECT_EQ(Output(), "");
}

}  // namespace

// A host learns why a run stopped: the console message when nothing else holds
// it, else the error file that does.
TEST_F(LegacyConfigTest, TheOutcomeSaysWhyTheRunStopped) {
    struct Case {
        std::string config;
        bool completed;
        std::string reason;
    };
    const std::string tables = TableLines("legacy_random");
    // A missing ERRORFILE or an unknown strategy is reported on the console, so the reason carries
    // that text without its final line break. A bad repeat count or uneven lists are written to
    // the error file, so the reason gives its path. The empty configuration lacks everything, but
    // the missing error file is what gets named.
    const Case cases[] = {
        {Base("SEX=0\nYOB=1951\nREPEAT=3\nNUM_THREADS=1\n"), true, ""},
        // A refused person does not stop the run.
        {Base("SEX=1\nYOB=1950\nRACE=1\n"), true, ""},
        {tables + "SEX=0\nYOB=1950\nOUTPUTFILE=" + OutputPath() + "\n", false,
         "Name for Error log file was not found in input file: " + ConfigPath()},
        {Base("SEX=0\nYOB=1950\nRNGSTRATEGY=rngstream\n"), false,
         "The specified RNG strategy is invalid: 'rngstream'"},
        {Base("SEX=0\nYOB=1950\nREPEAT=-5\n"), false, "see the error file '" + ErrorPath() + "'"},
        {Base("SEX=0,1\nYOB=1950,1951,1952\n"), false, "see the error file '" + ErrorPath() + "'"},
        {"", false, "Name for Error log file was not found in input file: " + ConfigPath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        WriteFile(ConfigPath(), c.config);
        ConsoleCapture console;
        const WebRunOutcome outcome = RunWebVersionWithOutcome(ConfigPath().c_str());
        EXPECT_EQ(outcome.completed, c.completed);
        // Stopping on a bad setting must not be confused with a stop asked for by the user.
        EXPECT_FALSE(outcome.interrupted);
        EXPECT_EQ(outcome.stopReason, c.reason);
    }
}

// Output and error blocks that do not reach their files fail the run with the
// reason; an empty error file is removed only when it is a regular file.
TEST_F(LegacyConfigTest, FilesThatCannotBeWrittenStopTheRun) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Base fixes both paths inside the test folder, so this helper builds the same layout with
    // paths chosen by each case.
    const auto config = [&](const std::string& output, const std::string& errors,
                            const std::string& body) {
        return TableLines("legacy_random") + "OUTPUTFILE=" + output + "\nERRORFILE=" + errors +
               "\n" + body;
    };
    const std::string full = "could not be written: No space left on device";
    struct Case {
        std::string config;
        bool completed;
        std::string reason, errorFile;
    };
    // The first case writes from one thread, and the reason names the device itself. The second
    // splits 4000 persons over two segments, where the failure is logged under ParallelProcessing
    // and the reason refers to the error file. The third needs a refused person so that there is
    // an error block to write. The last has no errors, so its empty error file would be removed if
    // it were a regular one.
    const Case cases[] = {
        {config("/dev/full", ErrorPath(), "SEX=0\nYOB=1951\nREPEAT=3\nNUM_THREADS=1\n"), false,
         "Output file '/dev/full' " + full, ErrorBlock("Output file '/dev/full' " + full)},
        {config("/dev/full", ErrorPath(), "SEX=0\nYOB=1951\nREPEAT=4000\nNUM_SEGMENTS=2\n"), false,
         "see the error file '" + ErrorPath() + "'",
         "\n<ERROR>\nOutput file '/dev/full' " + full +
             "\n</ERROR>\n<CALLPATH>\nMain:ParallelProcessing()\n</CALLPATH>\n"},
        {config(OutputPath(), "/dev/full", "SEX=1\nYOB=1950\nRACE=1\n"), false,
         "Error file '/dev/full' " + full, ""},
        {config(OutputPath(), "/dev/null", "SEX=0\nYOB=1951\n"), true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // Two of the cases send errors to a device, so a file left at the usual path by an earlier
        // case would be mistaken for theirs.
        std::filesystem::remove(ErrorPath());
        WriteFile(ConfigPath(), c.config);
        ConsoleCapture console;
        const WebRunOutcome outcome = RunWebVersionWithOutcome(ConfigPath().c_str());
        EXPECT_EQ(outcome.completed, c.completed);
        EXPECT_EQ(outcome.stopReason, c.reason);
        EXPECT_EQ(Exists(ErrorPath()) ? Errors() : "", c.errorFile);
    }
    // A process with enough rights could delete the device, so the test checks that it is still
    // there.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// The host's probe is asked on the main thread only; it answers yes from its
// `kAnswerYesFrom`th call on.
std::atomic<int> gProbeCalls{0};
// Atomic because a call from a worker thread, which this flag exists to catch, would write it
// while other threads are running.
std::atomic<bool> gProbeOffMainThread{false};
constexpr int kAnswerYesFrom = 3;

// The first two calls answer no and the third and later ones yes, so the run has to keep asking,
// and a repeated question gets the same answer once the stop has been given.
bool ProbeSaysStopLater() {
    if (!platform::IsMainThread()) gProbeOffMainThread.store(true);
    return ++gProbeCalls >= kAnswerYesFrom;
}

// A run the user stops ends soon, says so in its error file, marks its output
// and leaves no temporary file, on worker threads and on the calling thread alike.
TEST_F(LegacyConfigTest, AnInterruptStopsTheRunCleanly) {
    // The plans cover three ways of running persons, since each has its own place to ask the
    // probe.
    const char* const plans[] = {
        "NUM_SEGMENTS=8\nNUM_THREADS=2\n",  // workers; the main thread asks meanwhile
        "NUM_SEGMENTS=8\nNUM_THREADS=1\n",  // segments on the calling thread
        "NUM_SEGMENTS=1\nNUM_THREADS=1\n",  // one person after another
    };
    // Large enough for the run to be still going at the third question; a run that finished first
    // would report completed.
    const long repeat = 2000000;
    for (const char* plan : plans) {
        SCOPED_TRACE(plan);
        // Without the reset, the second plan would start at a count of 3 or more and be stopped at
        // its first question.
        gProbeCalls = 0;
        platform::InstallInterruptProbe(&ProbeSaysStopLater);
        WriteFile(ConfigPath(),
                  Base("SEX=0\nYOB=1950\nREPEAT=" + std::to_string(repeat) + "\n" + plan));
        // Declared outside the inner block so that the outcome remains available after the console
        // capture has ended.
        WebRunOutcome outcome;
        {
            ConsoleCapture console;
            outcome = RunWebVersionWithOutcome(ConfigPath().c_str());
        }
        // The probe is process-wide and keeps answering yes, so leaving it installed would stop
        // later runs.
        platform::InstallInterruptProbe(nullptr);
        EXPECT_FALSE(outcome.completed);
        EXPECT_TRUE(outcome.interrupted);
        EXPECT_EQ(outcome.stopReason, "interrupted by the user");
        EXPECT_NE(Errors().find("\n<ERROR>\nRun interrupted by the user.\n</ERROR>\n"),
                  std::string::npos);
        // The interrupted output still closes its elements after an ERROR result, so a reader of
        // the file meets complete tags and can tell that the rows are not all there.
        const std::string output = Output();
        EXPECT_NE(output.find("<RESULT>\nERROR\n</RESULT>\n</RUN>\n</SIMULATION>\n"),
                  std::string::npos);
        // Fewer rows than persons shows that the run ended early and did not merely label a full
        // result as interrupted.
        EXPECT_LT(DataLines(output).size(), static_cast<std::size_t>(repeat));
        EXPECT_TRUE(legacy_test::RunLeftovers(dir_.path()).empty());
    }
    // Read after all plans, so it covers the one with worker threads, where a call from the wrong
    // thread would be possible.
    EXPECT_FALSE(gProbeOffMainThread.load());

    // The next run starts afresh.
    ASSERT_EQ(Run(Base("SEX=0\nYOB=1951\nREPEAT=3\nNUM_THREADS=1\n")), 0);
}
