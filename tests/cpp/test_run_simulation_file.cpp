// The file-driven run and an end-to-end check: tables from files, a seeded
// strategy, persons simulated and written as data lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <filesystem>
#include <string>

#include "rng/rng_stream_rng.h"
#include "table_test_support.h"

namespace {

using table_test::Catch;
using table_test::ConsoleCapture;
using table_test::Fixture;
using table_test::FixtureSet;
using table_test::ReadFile;
using table_test::ScratchDir;
using table_test::TableSet;
using table_test::Thrown;

// The tiny tables force every outcome whatever the uniforms (probabilities 0, 1
// or no data): sex 0 starts at 12, quits at 15 and smokes category 2 of 2 (10
// cigarettes a day) throughout; sex 1 never starts; everybody dies at 25.
const char* const kSmoker1950 = "0;0;1950;12;15;25;12;10.00;13;10.00;14;10.00;15;10.00;\n";
// After the death age come pairs of age and cigarettes a day, one for each year from the start at
// 12 to the end at 15, which makes four pairs.
const char* const kSmoker1951 = "0;0;1951;12;15;25;12;10.00;13;10.00;14;10.00;15;10.00;\n";
// -999 stands in both the start and the quit field when there is no such age, and no pairs follow
// the death age.
const char* const kNeverSmoker1951 = "0;1;1951;-999;-999;25;\n";
const char* const kNeverSmoker1952 = "0;1;1952;-999;-999;25;\n";

// The four numbers are fixed so that a run can be repeated. Output type 1, the default, gives the
// semicolon lines that the constants above spell out.
std::unique_ptr<Smoking_Simulator> SeededSimulator(const TableSet& t, short outputType = 1) {
    return std::make_unique<Smoking_Simulator>(t.init.c_str(), t.cess.c_str(), t.mort.c_str(),
                                               t.cpd.c_str(), 11UL, 22UL, 33UL, 44UL, outputType,
                                               0);
}

// Turns an exception from the run into a Thrown value, so a test can check message, call path and
// output file after a failure.
Thrown RunFile(Smoking_Simulator& sim, const std::string& in, const std::string& out) {
    return Catch([&] { sim.RunSimulation(in.c_str(), out.c_str()); });
}

TEST(EndToEnd, TablesFromFilesGiveTheForcedHistories) {
    // The order follows the person list: the 1951 smoker comes last, which the check of gdAvgCPD
    // at the end relies on.
    const std::string expected =
        std::string(kSmoker1950) + kNeverSmoker1951 + kNeverSmoker1952 + kSmoker1951;
    ScratchDir dir;
    // The three table sets must give the same text, since each of them forces the outcomes.
    for (const TableSet& t :
         {FixtureSet("tiny"), FixtureSet("tiny_race"), table_test::LegacySet()}) {
        SCOPED_TRACE(t.init);
        auto sim = SeededSimulator(t);
        std::string out = dir.Path("seeded.txt");
        ASSERT_FALSE(RunFile(*sim, Fixture("persons/tiny.txt"), out).thrown);
        EXPECT_EQ(ReadFile(out), expected);
    }

    // The same on a shared record with MRG32k3a streams from a seed.
    TableSet t = FixtureSet("tiny");
    VovazarEvizudadeSharedData* data = Smoking_Simulator::CreateSharedData(
        t.init.c_str(), t.cess.c_str(), t.mort.c_str(), t.cpd.c_str());
    Smoking_Simulator shared(data, 1, 0);
    // Given up only after the simulator has been built on the record. The run below still uses the
    // record, so it has to outlive this call through the simulator.
    data->release();
    auto* strategy = new RngStreamRNG();
    const std::uint32_t seed[6] = {1, 2, 3, 4, 5, 6};
    // Seeded before it is handed to the simulator, so the run draws from the streams of this seed.
    strategy->initialize(seed);
    shared.setRNGStrategy(strategy);
    std::string out = dir.Path("shared.txt");
    ASSERT_FALSE(RunFile(shared, Fixture("persons/tiny.txt"), out).thrown);
    EXPECT_EQ(ReadFile(out), expected);
    // Four years of 10 make 40, and 40 / 4 is exactly 10.0, so comparing the doubles for equality
    // is sound.
    EXPECT_EQ(shared.gdAvgCPD, 10.0);  // the last person smoked 10 a day for 4 years
}

TEST(RunSimulation, StopsAtAnInvalidPersonAfterWritingTheEarlierOnes) {
    ScratchDir dir;
    ConsoleCapture console;
    auto sim = SeededSimulator(FixtureSet("tiny"));
    std::string out = dir.Path("out.txt");
    Thrown t = RunFile(*sim, Fixture("bad/persons_invalid_race.txt"), out);
    // The third person is the bad one: the two lines expected in the output belong to the persons
    // before it.
    EXPECT_EQ(t.message, "Invalid Race Value: 1, supplied to Orvandel.");
    // The call path grows outwards: first the function for a single person, where the error arose,
    // then the one that reads the file.
    EXPECT_EQ(t.callPath,
              "Error|RunSimulation(short,short,short)|RunSimulation(char*, char*, bool)");
    EXPECT_EQ(t.type, INPUT_ERROR);
    EXPECT_EQ(ReadFile(out), std::string(kSmoker1950) + kNeverSmoker1951);
}

TEST(RunSimulation, PersonListLines) {
    struct Case {
        const char* name;
        std::string content;
        std::string output;   // expected output file
        const char* message;  // %s: the input path
    };
    const Case cases[] = {
        {"empty.txt", "", "", ""},
        {"blank_lines.txt", "\n0;0;1950\n  \n0;1;1951\n\n",
         std::string(kSmoker1950) + kNeverSmoker1951, ""},
        {"crlf.txt", "0;1;1951\r\n", kNeverSmoker1951, ""},
        {"two_fields.txt", "0;0;1950\n0;1\n0;0;1950\n", kSmoker1950,
         "Line 2 of file %s has 2 fields but 3 are needed."},
        {"long_line.txt", "0;0;1950\n0;0;1950;" + std::string(100, 'x') + "\n", kSmoker1950,
         "Line 2 of file %s is longer than the 99 characters a line may hold."},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        std::string in = dir.Write(c.name, c.content);
        // The output starts with old text, so each case also shows that a run replaces it rather
        // than appending. For the empty person list the file must end up empty.
        std::string out = dir.Write("out.txt", "left over from before\n");
        // A new simulator for each case keeps the state of a failed run out of the next one.
        auto sim = SeededSimulator(FixtureSet("tiny"));
        Thrown t = RunFile(*sim, in, out);
        std::string expected = c.message;
        // The guard is needed: in an empty message find returns npos, and replace would throw
        // std::out_of_range.
        if (!expected.empty()) expected.replace(expected.find("%s"), 2, in);
        EXPECT_EQ(t.message, expected);
        if (t.thrown) {
            EXPECT_EQ(t.callPath, "Error|RunSimulation(char*, char*, bool)");
        }
        EXPECT_EQ(ReadFile(out), c.output);
    }
}

TEST(RunSimulation, FilesThatCannotBeOpened) {
    ScratchDir dir;
    ConsoleCapture console;
    auto sim = SeededSimulator(FixtureSet("tiny"));
    std::string missing = dir.Path("no_such_input.txt");
    Thrown in = RunFile(*sim, missing, dir.Path("out.txt"));
    EXPECT_EQ(in.message,
              "Problem opening input file. Please verify file exists and is not in use by another "
              "program.\n");
    // The prefix is "ERROR" in capitals when a file cannot be opened, but "Error" for faults found
    // while reading. The texts are compared exactly, so the difference counts.
    EXPECT_EQ(in.callPath, "ERROR|RunSimulation(char*, char*, bool)");
    EXPECT_EQ(console.Out(), missing);  // the path, without a line break

    // The input is a good one here, so the failure can only come from the output, whose folder
    // does not exist.
    Thrown out = RunFile(*sim, Fixture("persons/tiny.txt"), dir.Path("no_such_dir/out.txt"));
    EXPECT_EQ(out.message,
              "Problem opening output file. Please verify file exists and is not in use by another "
              "program.\n");
    EXPECT_EQ(out.callPath, "ERROR|RunSimulation(char*, char*, bool)");

#if defined(__linux__)
    // A folder opens but cannot be read: an error, not an empty person list.
    Thrown folder = RunFile(*sim, dir.Path(""), dir.Path("out.txt"));
    EXPECT_EQ(folder.message, "Error reading line 1 of file " + dir.Path("") + ".");
#endif
}

TEST(RunSimulation, AnOutputThatCannotBeWrittenIsAnError) {
    // /dev/full is a device that opens normally and answers writes with ENOSPC. Systems without it
    // skip the test.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ScratchDir dir;
    ConsoleCapture console;
    auto sim = SeededSimulator(FixtureSet("tiny"));
    std::string many;
    // Each person gives a line of 55 bytes, so 2000 of them make 110000 bytes, far more than a
    // usual stdio buffer, while a single line fits in one.
    for (int i = 0; i < 2000; ++i) many += "0;0;1950\n";
    // Few persons fail when the file is closed, many when a write flushes the buffer.
    for (const std::string& persons : {std::string("0;0;1950\n"), many}) {
        Thrown t = RunFile(*sim, dir.Write("persons.txt", persons), "/dev/full");
        EXPECT_EQ(t.message, "Problem writing output file /dev/full: No space left on device.\n");
        EXPECT_EQ(t.callPath, "Error|RunSimulation(char*, char*, bool)");
    }
}

TEST(RunSimulation, WithoutAnOutputFileOnlyThePersonStateChanges) {
    auto sim = SeededSimulator(FixtureSet("tiny"));
    // Called without Catch: an exception would fail the test by itself. The values checked next
    // are those of the last person in the list, the smoker born in 1951.
    sim->RunSimulation(Fixture("persons/tiny.txt").c_str(), nullptr);
    EXPECT_EQ(sim->gwYOB, 1951);
    EXPECT_EQ(sim->gwInitAge, 12);
    EXPECT_EQ(sim->gwCessAge, 15);
    EXPECT_EQ(sim->gwDeathAge, 25);
}

TEST(RunSimulation, WritesEveryOutputType) {
    ScratchDir dir;
    std::string in = dir.Write("one.txt", "0;1;1952\n");
    // Type 1 is left out because the other tests compare its lines in full.
    for (short type = 2; type <= 4; ++type) {
        SCOPED_TRACE(type);
        auto sim = SeededSimulator(FixtureSet("tiny"), type);
        std::string out = dir.Path("out.txt");
        ASSERT_FALSE(RunFile(*sim, in, out).thrown);
        std::string text = ReadFile(out);
        if (type == 2) {
            EXPECT_NE(text.find(" Age At Death:    25\n"), std::string::npos) << text;
        }
        if (type == 3) {
            // Only the start of the text is fixed here. This type writes "-" for a missing age
            // where types 1 and 4 write -999.
            EXPECT_EQ(text.rfind("Hist !A F 1952 - - 25\n", 0), 0u) << text;
        }
        if (type == 4) {
            EXPECT_EQ(text,
                      "<RESULT>\n<INITIATION_AGE>\n-999\n</INITIATION_AGE>\n<CESSATION_AGE>\n"
                      "-999\n</CESSATION_AGE>\n<MORTALITY_AGE>\n25\n</MORTALITY_AGE>\n"
                      "</RESULT>\n");
        }
    }
}

}  // namespace
