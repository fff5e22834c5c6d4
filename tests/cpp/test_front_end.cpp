/*
 * Pins the messages, return values and output rows of the simulator's command-line side. The first
 * tests call the front-end functions in process, passing writable character buffers and reading
 * the error buffer those functions fill. The later tests, built when VELMORA_KESTRUNE is defined,
 * start that program through a shell with scripted standard input and check its exit status and
 * captured streams. Each test works in its own temporary folder, and tests that simulate persons
 * first write the probability tables there. Data rows are compared by their first nine characters,
 * the input values, so the simulated remainder is not pinned.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "engine/smoking_simulator.h"
#include "legacy/front_end.h"
#include "legacy_test_support.h"

namespace {

using legacy_test::ConsoleCapture;
using legacy_test::CountOf;
using legacy_test::DataLines;
using legacy_test::Exists;
using legacy_test::MakeFrontEndTables;
using legacy_test::ReadFile;
using legacy_test::TempDir;
using legacy_test::WriteFile;

// The constructor supplies an input file that opens and an output path in an existing folder, so a
// rejection comes from the argument a test has made bad.
class ValidateParametersTest : public ::testing::Test {
  protected:
    ValidateParametersTest() {
        WriteFile(dir_ / "input.txt", "0;1;1950\n");
        input_ = dir_ / "input.txt";
        output_ = dir_ / "out.txt";
    }

    // The strings are taken by value so that each argument reaches the call as a writable,
    // null-terminated buffer of its own, whether the caller passed a literal or a member.
    int Validate(std::string init, std::string cess, std::string mort, std::string indiv,
                 std::string input, std::string output, std::string type, std::string year) {
        // Clearing the buffer first lets an accepted call be recognised by an empty message and
        // keeps the text of an earlier case from satisfying the comparison.
        error_[0] = '\0';
        return ValidateParameters(&init[0], &cess[0], &mort[0], &indiv[0], &input[0], &output[0],
                                  &type[0], &year[0], error_);
    }

    TempDir dir_;
    std::string input_, output_;
    char error_[1000];
};

// The bad values sit at the edges of the ranges: 2147483648 is one above the largest seed, 1909
// and 2201 lie one year outside 1910-2200, and types 0 and 5 surround 1 to 4. The seed 3x must be
// refused as a whole rather than read as 3. The last two rows show that 2200, type 4 and zero
// seeds are still accepted.
TEST_F(ValidateParametersTest, ReportsTheFirstProblem) {
    struct Case {
        // An empty message marks a row that must be accepted.
        const char *init, *cess, *mort, *indiv, *type, *year, *message;
    };
    const Case cases[] = {
        {"-1", "2", "3", "4", "1", "0",
         "Invalid Seed -1 for Initiation Probability PRNG.\nValid Range id 0 to 2147483647.\n"},
        {"1", "2147483648", "3", "4", "1", "0",
         "Invalid Seed 2147483648 for Cessation Probability PRNG.\nValid Range id 0 to "
         "2147483647.\n"},
        {"1", "2", "3x", "4", "1", "0",
         "Invalid Seed 3x for mortality probability PRNG.\nValid Range id 0 to 2147483647.\n"},
        {"1", "2", "3", "-4", "1", "0",
         "Invalid Seed -4 for Indivdual's Random Numbers PRNG.\nValid Range id 0 to 2147483647.\n"},
        {"1", "2", "3", "4", "1", "1909",
         "Invalid value 1909 for Immediate Cessation Year. \nValid values are 0, 1910-2200.\n"},
        {"1", "2", "3", "4", "1", "2201",
         "Invalid value 2201 for Immediate Cessation Year. \nValid values are 0, 1910-2200.\n"},
        {"1", "2", "3", "4", "5", "0", "Invalid Output Type: 5\nValid values are 1 to 4.\n"},
        {"1", "2", "3", "4", "0", "1910", "Invalid Output Type: 0\nValid values are 1 to 4.\n"},
        {"1", "2", "3", "4", "4", "2200", ""},
        {"0", "0", "0", "0", "1", "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const int result =
            Validate(c.init, c.cess, c.mort, c.indiv, input_, output_, c.type, c.year);
        // The return value is nonzero for success and zero for a problem, the reverse of a process
        // exit status.
        EXPECT_EQ(result != 0, c.message[0] == '\0');
        EXPECT_STREQ(error_, c.message);
    }
}

// A missing input file does not keep the output file from being created, so a refused call can
// leave an empty file behind, or empty one that already held results.
TEST_F(ValidateParametersTest, FilesMustOpenAndTheOutputIsCreatedAnyway) {
    const std::string missing = dir_ / "missing.txt";
    EXPECT_EQ(Validate("1", "2", "3", "4", missing, output_, "1", "0"), 0);
    EXPECT_EQ(std::string(error_), "Input File " + missing + " could not be opened for reading.\n");
    EXPECT_TRUE(Exists(output_));
    EXPECT_EQ(ReadFile(output_), "");

    // The folder "no" does not exist, so opening this path for writing fails while the input file
    // is fine.
    const std::string badOutput = dir_ / "no/out.txt";
    EXPECT_EQ(Validate("1", "2", "3", "4", input_, badOutput, "1", "0"), 0);
    EXPECT_EQ(std::string(error_),
              "Output File " + badOutput + " could not be opened for writing.\n");

    // This overload takes the table folder as an extra first argument and also requires the tables
    // to open. The folder has none yet, so the first one looked for, initiation.csv, is reported.
    // Once the tables are written, the same arguments are accepted.
    std::string folder = dir_.path();
    std::string init = "1", cess = "2", mort = "3", indiv = "4", type = "1", year = "0";
    EXPECT_EQ(ValidateParameters(&folder[0], &init[0], &cess[0], &mort[0], &indiv[0], &input_[0],
                                 &output_[0], &type[0], &year[0], error_),
              0);
    EXPECT_EQ(std::string(error_),
              "Input File " + folder + "/initiation.csv could not be opened for reading.\n");
    MakeFrontEndTables(folder);
    EXPECT_NE(ValidateParameters(&folder[0], &init[0], &cess[0], &mort[0], &indiv[0], &input_[0],
                                 &output_[0], &type[0], &year[0], error_),
              0);
}

TEST(FrontEndTest, CutoffYearCanOnlyBeLowered) {
    char later[] = "2300";
    char earlier[] = "2150";
    // The return value is the year asked for, not the year in force: 2300 comes back although the
    // global stays at 2200. Callers that need the effective cutoff have to read wSIM_CUTOFF_YEAR.
    EXPECT_EQ(ModifyCutoffYear(later), 2300);
    EXPECT_EQ(wSIM_CUTOFF_YEAR, 2200);
    EXPECT_EQ(ModifyCutoffYear(earlier), 2150);
    EXPECT_EQ(wSIM_CUTOFF_YEAR, 2150);
    // The cutoff is a global that outlives this test, and the function cannot raise it again, so
    // it is put back by assignment. Otherwise later tests in this process would run with 2150.
    wSIM_CUTOFF_YEAR = 2200;
}

TEST(FrontEndTest, RunFromParametersRunsAnInputFileOrExplainsWhyNot) {
    TempDir dir;
    MakeFrontEndTables(dir.path());
    // The second person carries a fourth field, which must neither stop the run nor change the
    // three values read before it.
    WriteFile(dir / "input.txt", "0;1;1950\n1;0;1951;extra\n");
    std::string folder = dir.path(), input = dir / "input.txt", output = dir / "out.txt";
    char init[] = "1", cess[] = "2", mort[] = "3", indiv[] = "4", type[] = "1", year[] = "0";
    char error[1000] = "";
    ConsoleCapture console;
    ASSERT_EQ(RunFromParameters(&folder[0], init, cess, mort, indiv, &input[0], &output[0], type,
                                year, error),
              1);
    // One row is written for each person, in input order, starting with the same three values
    // separated by semicolons.
    const auto lines = DataLines(ReadFile(output));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 9), "0;1;1950;");
    EXPECT_EQ(lines[1].substr(0, 9), "1;0;1951;");

    // The second call reuses the tables and seeds of the run that just succeeded, so the missing
    // input file is what makes it return 0.
    std::string missing = dir / "none.txt";
    EXPECT_EQ(RunFromParameters(&folder[0], init, cess, mort, indiv, &missing[0], &output[0], type,
                                year, error),
              0);
    EXPECT_STREQ(error,
                 "Problem opening input file. Please verify file exists and is not in use "
                 "by another program.\n");
}

// Runs every accepted race, sex and birth year. Three years for each of 0/0, 0/1 and 1/0 give nine
// combinations; 1/1 is not among them.
TEST(FrontEndTest, CreateDataFileCoversEveryAcceptedCombination) {
    TempDir dir;
    MakeFrontEndTables(dir.path());
    char error[1000] = "";
    EXPECT_EQ(CreateDataFile("2x", (dir / "data.txt").c_str(), error), 0);
    EXPECT_STREQ(error, "Invalid value: 2x, supplied for number of simulations to run.\n");

    // CreateDataFile takes no table folder, so the tables are found through the current directory,
    // which belongs to the whole process. It is restored before the assertion on the result,
    // because a failed ASSERT returns at once and would leave later tests in this folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ConsoleCapture console;
    const int result = CreateDataFile("2", "data.txt", error);
    std::filesystem::current_path(previous);
    ASSERT_EQ(result, 1) << error;
    // The console names each combination once, however many simulations are asked for.
    EXPECT_EQ(console.out(),
              "0 0 1950\n0 0 1951\n0 0 1952\n0 1 1950\n0 1 1951\n0 1 1952\n"
              "1 0 1950\n1 0 1951\n1 0 1952\n");
    const auto lines = DataLines(ReadFile(dir / "data.txt"));
    // Nine combinations with two simulations each give 18 rows, and the last row, index 17,
    // belongs to the last combination, 1/0/1952.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[17].substr(0, 9), "1;0;1952;");
}

// The output path can be opened here, so the open check passes and the failure shows up when rows
// are written out. Both entry points must notice it and return 0 with the same text.
TEST(FrontEndTest, OutputThatCannotBeWrittenFailsTheRun) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    MakeFrontEndTables(dir.path());
    WriteFile(dir / "input.txt", "0;1;1950\n");
    std::string folder = dir.path(), input = dir / "input.txt", output = "/dev/full";
    char init[] = "1", cess[] = "2", mort[] = "3", indiv[] = "4", type[] = "1", year[] = "0";
    const char* expected = "Problem writing output file /dev/full: No space left on device.\n";
    char error[1000] = "";
    ConsoleCapture console;
    EXPECT_EQ(RunFromParameters(&folder[0], init, cess, mort, indiv, &input[0], &output[0], type,
                                year, error),
              0);
    EXPECT_STREQ(error, expected);

    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The second call is expected to give the same message as the first, so without this reset a
    // call that wrote nothing would still pass the comparison.
    error[0] = '\0';
    const int result = CreateDataFile("1", "/dev/full", error);
    std::filesystem::current_path(previous);
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(error, expected);
}

#ifdef VELMORA_KESTRUNE
// Holds what a finished program left behind. The status is its exit code, or -1 when the shell did
// not exit normally.
struct ProgramRun {
    int status;
    std::string out, err;
};

// Runs kestrune in `folder` with `input` as its whole standard input and its
// standard output sent to `out`.
ProgramRun RunKestrune(const TempDir& folder, const std::string& input, const std::string& args,
                       const std::string& out = "stdout.txt") {
    WriteFile(folder / "stdin.txt", input);
    // The quotes keep a folder or program path with spaces in one piece. The arguments are
    // inserted unquoted on purpose of word splitting, so one string can carry several arguments
    // and an empty string carries none. After the cd, relative paths in the arguments and in the
    // dialogue resolve inside the folder.
    const std::string command = "cd '" + folder.path() + "' && '" + VELMORA_KESTRUNE + "' " + args +
                                " < stdin.txt > " + out + " 2> stderr.txt";
    const int status = std::system(command.c_str());
    // The output is read from stdout.txt whatever `out` names, so this field says nothing about a
    // run whose standard output went elsewhere.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(folder / "stdout.txt"),
            ReadFile(folder / "stderr.txt")};
}

// The tables go under data/NHIS-1965-2016 because the program looks for its first choice of model
// inputs there, relative to the working directory.
class DialogueTest : public ::testing::Test {
  protected:
    DialogueTest() { MakeFrontEndTables(dir_ / "data/NHIS-1965-2016"); }
    TempDir dir_;
};

// Several prompts first get a bad answer: 7 for the table choice, 1949 for the birth year, 0 for
// the number of simulations and 5 for the closing question. Each prompt must be asked again
// without using up the next answer, or the rest of the script would no longer line up. The final
// empty line is the Enter that closes the window.
TEST_F(DialogueTest, ManualEntriesToTheScreen) {
    const ProgramRun run =
        RunKestrune(dir_, "7\n1\n1\n2\n3\n4\n4\n1\n2\n0\n1949\n1950\n0\n2\n5\n2\n\n", "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("Orvandel\n\n\nSelect which estimates to use as the model inputs:\n"),
              0u);
    EXPECT_NE(run.out.find("(Please enter 1, 2 or 3):\n\n\"7\" - Invalid Input.\nPlease enter "
                           "either 1, 2 or 3:\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("Please enter a seed for the PRNG that generates Initiation "
                           "Probabilities.\nSeed should be in range 0 - 2147483647.\n:"),
              std::string::npos);
    EXPECT_NE(run.out.find("\nEnter a year of birth between 1950 and 1952:\n\n\"1949\" - Invalid "
                           "Input.\nPlease enter a value between 1950 and 1952:\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("\n\"0\" is not a valid value.\nAllowable range is 1 to 2147483647 "
                           "\nPlease enter a new value:\n"),
              std::string::npos);
    const auto lines = DataLines(run.out);
    // The count of 0 was refused and 2 accepted, hence two rows.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 9), "0;0;1950;");
    EXPECT_NE(run.out.find("\n\"5\" - Invalid Input.\nPlease enter 1 or 2:\n"), std::string::npos);
    EXPECT_NE(run.out.find("Simulations complete\nPress \"Enter\" to close this window\n"),
              std::string::npos);
}

TEST_F(DialogueTest, InputFileToTheScreenAndOverLongFileNames) {
    WriteFile(dir_ / "persons.txt", "0;1;1951\n1;0;1952\n");
    // After the table choice and four seeds, 2 selects an input file with results on the screen,
    // followed by the file name and the output type.
    ProgramRun run = RunKestrune(dir_, "1\n1\n2\n3\n4\n2\npersons.txt\n1\n\n", "");
    EXPECT_EQ(run.status, 0);
    auto lines = DataLines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 9), "1;0;1952;");

    // The name is 120 characters long and 99 are kept. The other 21 must be dropped from the input
    // as well, since they would otherwise be taken as the answer to the next prompt.
    const std::string longName(120, 'a');
    run = RunKestrune(dir_, "1\n1\n2\n3\n4\n3\n" + longName + "\n2\n1\n1951\n3\n2\n\n", "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(DataLines(run.out).size(), 0u);
    // Text blocks, in the file named by the first 99 characters.
    const std::string text = ReadFile(dir_ / std::string(99, 'a'));
    // The person was sex 1, born 1951, with three simulations, so the text output holds three
    // matching blocks.
    EXPECT_EQ(CountOf(text, " Sex:             Female\n Year Of Birth:   1951\n"), 3u);
}

// Table choice 3 asks for a cessation year. Zero is refused here, although ValidateParameters
// accepts it to mean no such year. The input ends after 2200, at the seed prompts, and the program
// must then stop with status 1 instead of asking forever.
TEST_F(DialogueTest, ImmediateCessationYearBoundsAndClosedInput) {
    const ProgramRun run = RunKestrune(dir_, "3\n1909\n0\n2201\n2200\n", "");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("\nB Enter a year to use for immediate cessation.\nAll smokers will "
                           "quit smoking on Jan 1st of this year.\n(Please enter a year in the "
                           "range 1910-2200):\n\nAEnter"),
              std::string::npos);
    // The three refusals are for 1909, 0 and 2201; 2200 is the highest year accepted and leads on
    // to the seeds.
    EXPECT_EQ(
        CountOf(run.out, "\" - Invalid Input.\nPlease enter a value between 1910 and 2200:\n"), 3u);
    EXPECT_NE(run.out.find("1909\" - Invalid Input."), std::string::npos);
    EXPECT_NE(run.out.find("\nRandom Number Generator Seeds:\n"), std::string::npos);
    EXPECT_EQ(run.err,
              "Error reading input\nkestrune: the dialogue ended before it was complete; see the "
              "messages above.\n");
    EXPECT_EQ(run.out.find("Simulations complete"), std::string::npos);
}

// Every way a run can fail ends with a nonzero status and the reason last on the
// error output; /dev/full accepts the open and refuses every write.
TEST_F(DialogueTest, FailuresExitNonZeroWithTheReason) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    WriteFile(dir_ / "persons.txt", "0;1;1951\n");
    const std::string tables = "data/NHIS-1965-2016/";
    // The paths are relative because the program is started inside the test folder, and SEX=0 with
    // YOB=1951 is a person the tables accept, so the output device is what stops the run.
    WriteFile(dir_ / "run.cfg", "INIT_PROB=" + tables + "initiation.csv\nCESS_PROB=" + tables +
                                    "cessation.csv\nMORTALITY_PROB=" + tables +
                                    "ocm-excl-lung-cancer.csv\nCPD_DATA=" + tables +
                                    "cpd.csv\nOUTPUTFILE=/dev/full\nERRORFILE=err.txt\nSEX=0\n"
                                    "YOB=1951\n");
    // Answers to the four seed prompts, shared by the dialogue scripts below.
    const std::string seeds = "1\n2\n3\n4\n";
    const std::string fullDisk =
        "Problem writing output file /dev/full: No space left on device.\n";
    const std::string dialogueEnded =
        "kestrune: the dialogue ended before it was complete; see the messages above.\n";
    struct Case {
        const char* name;
        // `out` is where standard output is sent, and `err` is the text that the error output must
        // end with.
        std::string input, args, out, err;
    };
    // The cases cover each way of starting a run. Table choice 2 needs a folder that the fixture
    // does not create, which brings out an engine error. The last two send standard output itself
    // to the full device, so the program has to check that stream even when the simulation went
    // well.
    const Case cases[] = {
        {"positional output file", "", "data/NHIS-1965-2016 1 2 3 persons.txt /dev/full 1 0",
         "stdout.txt", "kestrune: " + fullDisk},
        {"dialogue input file to an output file",
         "1\n" + seeds + "1\npersons.txt\n/dev/full\n1\n\n", "", "stdout.txt",
         "Internal error occurred\nError : '" + fullDisk + "'\n" + dialogueEnded},
        {"dialogue manual entries to an output file",
         "1\n" + seeds + "3\n/dev/full\n1\n0\n1950\n1\n2\n\n", "", "stdout.txt",
         fullDisk + dialogueEnded},
        {"dialogue output file that cannot be opened",
         "1\n" + seeds + "3\nno/such/folder/out.txt\n", "", "stdout.txt",
         "Output File no/such/folder/out.txt could not be opened for writing.\n" + dialogueEnded},
        {"dialogue engine error", "2\n" + seeds + "2\npersons.txt\n1\n\n", "", "stdout.txt",
         "Internal error occurred\nError : 'The specified input file "
         "'data/counterfactual_inputs_jan_2009/initiation.csv' does not exist\n or could not be "
         "opened.\n\n'\n" +
             dialogueEnded},
        {"configuration run", "", "--config run.cfg", "stdout.txt",
         "kestrune: the configuration run stopped: Output file '/dev/full' could not be "
         "written: No space left on device.\n"},
        {"usage text to a full disk", "", "--help", "/dev/full",
         "kestrune: the standard output could not be written: No space left on device.\n"},
        {"dialogue results to a full disk", "1\n" + seeds + "2\npersons.txt\n1\n\n", "",
         "/dev/full",
         "kestrune: the standard output could not be written: No space left on device.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunKestrune(dir_, c.input, c.args, c.out);
        EXPECT_EQ(run.status, 1);
        // The engine's errors are announced by warnings before the reason itself.
        ASSERT_GE(run.err.size(), c.err.size()) << run.err;
        // The subtraction is unsigned, so the size check above has to come first: a shorter error
        // text would wrap the offset and make substr throw.
        EXPECT_EQ(run.err.substr(run.err.size() - c.err.size()), c.err);
    }
}

TEST_F(DialogueTest, CommandLineForms) {
    ProgramRun run = RunKestrune(dir_, "", "--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("Usage:\n Kestrune\n"), 0u);
    EXPECT_NE(run.out.find(" Press any key to close window"), std::string::npos);

    WriteFile(dir_ / "persons.txt", "0;1;1951\n");
    // The positional form is table folder, three seeds, input file, output file, output type and
    // cessation year. It has one seed fewer than ValidateParameters takes.
    run = RunKestrune(dir_, "", "data/NHIS-1965-2016 1 2 3 persons.txt out.txt 1 0");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(DataLines(ReadFile(dir_ / "out.txt")).size(), 1u);

    // Changing just the output type to 9 shows that the validation message reaches the error
    // output unchanged behind the program's name.
    run = RunKestrune(dir_, "", "data/NHIS-1965-2016 1 2 3 persons.txt out.txt 9 0");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.err, "kestrune: Invalid Output Type: 9\nValid values are 1 to 4.\n");

    run = RunKestrune(dir_, "", "--config missing.cfg");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(
        run.err,
        "kestrune: The specified input file 'missing.cfg' could not be opened for reading.\n");

    // Two arguments match none of the accepted forms, so the program fails and points to its help
    // option.
    run = RunKestrune(dir_, "", "1 2");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("kestrune --help"), std::string::npos);
}
#endif

}  // namespace
