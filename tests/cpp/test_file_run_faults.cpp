// File runs of the console hosts that must never mix, lose or lie: two runs
// writing into one folder at once, files that are one another under other
// names, and a disk that fills up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "legacy/front_end.h"
#include "legacy/run_web_version.h"
#include "legacy_test_support.h"
#include "small_disk.h"

namespace {

using legacy_test::ConsoleCapture;
using legacy_test::DataLines;
using legacy_test::Exists;
using legacy_test::MakeFrontEndTables;
using legacy_test::ReadFile;
using legacy_test::RunLeftovers;
using legacy_test::TableLines;
using legacy_test::TempDir;
using legacy_test::WriteFile;
using test_support::SmallDisk;

namespace fs = std::filesystem;

const std::string kMarkerAndClose = "<RESULT>\nERROR\n</RESULT>\n</RUN>\n</SIMULATION>\n";

std::string Config(const std::string& output, const std::string& errors, const std::string& body) {
    return TableLines("legacy_random") + "OUTPUTFILE=" + output + "\nERRORFILE=" + errors + "\n" +
           body;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The temporary files live in a folder of the run's own, so an output may bear
// any name, the names of segment files included.
TEST(ConfigRunFiles, AnOutputNamedLikeASegmentFileIsWrittenWhole) {
    for (const char* name : {"vlm_segment_0.tmp", "vlm_segment_1.tmp", "vlm_segment_2.tmp"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        WriteFile(dir / "run.cfg", Config(dir / name, dir / "err.txt",
                                          "SEX=0\nYOB=1950\nREPEAT=30\nNUM_SEGMENTS=3\n"
                                          "NUM_THREADS=2\n"));
        ConsoleCapture console;
        ASSERT_EQ(RunWebVersion((dir / "run.cfg").c_str()), 0);
        const std::string output = ReadFile(dir / name);
        EXPECT_EQ(DataLines(output).size(), 30u);
        EXPECT_TRUE(EndsWith(output, "</RUN>\n</SIMULATION>\n"));
        EXPECT_EQ(RunLeftovers(dir.path()), std::vector<std::string>{name});
    }
}

// Texts that differ but name one file: refused before any file is opened, so
// the earlier output and error file stay as they were.
TEST(ConfigRunFiles, FilesARunWritesMustNotBeOneAnother) {
    TempDir dir;
    fs::create_directory(dir / "sub");
    fs::create_directories(dir / "tables/smok");
    fs::copy_file(legacy_test::FixtureDir("legacy_random") + "/smok/cpd.csv",
                  dir / "tables/smok/cpd.csv");
    fs::create_symlink("x", dir / "link");
    struct Case {
        std::string output, errors, extra, refusal;
    };
    const Case cases[] = {
        {"x", "./x", "", "The output file 'x' and the error file './x' are the same file.\n"},
        {"x", "link", "", "The output file 'x' and the error file 'link' are the same file.\n"},
        {"sub/../x", "x", "",
         "The output file 'sub/../x' and the error file 'x' are the same file.\n"},
        {"tables/smok/../smok/cpd.csv", "err.txt", "CPD_DATA=tables/smok/cpd.csv\n",
         "The output file 'tables/smok/../smok/cpd.csv' and the cigarettes-per-day table "
         "'tables/smok/cpd.csv' are the same file.\n"},
        {"x", "./run.cfg", "",
         "The error file './run.cfg' and the configuration file 'run.cfg' are the same file.\n"},
    };
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output + " / " + c.errors);
        WriteFile("x", "earlier\n");
        const std::string config = Config(c.output, c.errors, "SEX=0\nYOB=1950\n") + c.extra;
        WriteFile("run.cfg", config);
        ConsoleCapture console;
        try {
            RunWebVersion("run.cfg");
            ADD_FAILURE() << "the clash was not refused";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.refusal);
        }
        EXPECT_EQ(console.err(), c.refusal);
        EXPECT_EQ(ReadFile("x"), "earlier\n");
        EXPECT_EQ(ReadFile("run.cfg"), config);
        EXPECT_FALSE(Exists("err.txt"));
        EXPECT_TRUE(RunLeftovers(".").empty());
    }
    fs::current_path(previous);
}

// A full disk: the output is replaced only by a whole document. A batch whose
// segment files filled the disk removes them and ends its output with the
// result marker; one whose output itself filled it leaves the earlier output as
// it was. No temporary file holds the space afterwards.
TEST(ConfigRunFiles, AFullDiskLeavesAWholeOutputAndNoTemporaryFile) {
    SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    struct Case {
        const char* plan;
        bool marked;  // else the earlier output stays
        const char* error;
    };
    const Case cases[] = {
        {"NUM_SEGMENTS=8\nNUM_THREADS=2\n", true,
         "<ERROR>\nParallel execution failed:\n  Segment "},
        {"NUM_SEGMENTS=8\nNUM_THREADS=1\n", true, "<ERROR>Could not write temp file: "},
        {"NUM_SEGMENTS=1\n", false, nullptr},
    };
    TempDir dir;  // the error file, on a disk with room
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        const std::string output = disk / "out.txt";
        WriteFile(output, "earlier output\n");
        fs::remove(dir / "err.txt");
        WriteFile(dir / "run.cfg", Config(output, dir / "err.txt",
                                          std::string("SEX=0\nYOB=1950\nREPEAT=20000\n") + c.plan));
        ConsoleCapture console;
        EXPECT_EQ(RunWebVersion((dir / "run.cfg").c_str()), 1);
        const std::string errors = ReadFile(dir / "err.txt");
        EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
        const std::string written = ReadFile(output);
        if (c.marked) {
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
            EXPECT_EQ(written.find("<RUNINFO>\n"), 0u);
            EXPECT_TRUE(EndsWith(written, "<RUN>\n" + kMarkerAndClose));
        } else {
            EXPECT_NE(errors.find("<ERROR>\nOutput file '" + output +
                                  "' could not be written: No "
                                  "space left on device\n</ERROR>"),
                      std::string::npos)
                << errors;
            EXPECT_EQ(written, "earlier output\n");
        }
        EXPECT_TRUE(RunLeftovers(disk.path()).empty());
    }
}

// Positional runs: the check of the parameters leaves an earlier output as it
// is, refuses an output that is the input, and a full disk leaves the earlier
// output whole.
TEST(PositionalRunFiles, AnEarlierOutputStaysUntilAWholeOneReplacesIt) {
    TempDir dir;
    MakeFrontEndTables(dir / "data");
    WriteFile(dir / "persons.txt", "0;1;1951\n");
    fs::create_symlink("persons.txt", dir / "persons_link.txt");
    char error[1000] = {};
    std::string seed = "1", type = "1", year = "0";
    const auto validate = [&](std::string input, std::string output) {
        error[0] = '\0';
        return ValidateParameters(&seed[0], &seed[0], &seed[0], &seed[0], &input[0], &output[0],
                                  &type[0], &year[0], error);
    };
    WriteFile(dir / "out.txt", "earlier\n");
    EXPECT_NE(validate(dir / "persons.txt", dir / "out.txt"), 0);
    EXPECT_EQ(ReadFile(dir / "out.txt"), "earlier\n");
    EXPECT_EQ(validate(dir / "persons.txt", dir / "persons_link.txt"), 0);
    EXPECT_EQ(std::string(error), "The output file '" + (dir / "persons_link.txt") +
                                      "' and the input file '" + (dir / "persons.txt") +
                                      "' are the same file.\n");
    EXPECT_EQ(ReadFile(dir / "persons.txt"), "0;1;1951\n");

    SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    std::string persons;
    for (int i = 0; i < 20000; ++i) persons += "0;0;1950\n";
    WriteFile(dir / "many.txt", persons);
    WriteFile(disk / "out.txt", "earlier\n");
    std::string folder = dir / "data", input = dir / "many.txt", output = disk / "out.txt";
    ConsoleCapture console;
    EXPECT_EQ(RunFromParameters(&folder[0], &seed[0], &seed[0], &seed[0], &seed[0], &input[0],
                                &output[0], &type[0], &year[0], error),
              0);
    EXPECT_EQ(std::string(error),
              "Problem writing output file " + output + ": No space left on device.\n");
    EXPECT_EQ(ReadFile(output), "earlier\n");
    EXPECT_TRUE(RunLeftovers(disk.path()).empty());
}

#ifdef VELMORA_KESTRUNE
// Runs `command` through the shell in `folder`; its exit status.
int Shell(const TempDir& folder, const std::string& command) {
    const int status = std::system(("cd '" + folder.path() + "' && { " + command + "; }").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two configuration runs writing into one folder at the same time, with seeds
// of their own: each output is what the run gives alone, and two runs to one
// output leave one of the two whole.
TEST(ConfigRunFiles, TwoRunsInOneFolderAtOnceNeverMix) {
    TempDir dir;
    const std::string kestrune = std::string("'") + VELMORA_KESTRUNE + "' --config ";
    const std::string batch = "SEX=0\nYOB=1950\nREPEAT=100000\nNUM_SEGMENTS=50\nNUM_THREADS=2\n";
    const struct {
        const char* name;
        const char* output;
        const char* seed;
    } runs[] = {{"a", "a.txt", "1,2,3,4,5,6"},
                {"b", "b.txt", "7,8,9,10,11,12"},
                {"c", "same.txt", "1,2,3,4,5,6"},
                {"d", "same.txt", "7,8,9,10,11,12"}};
    std::vector<std::string> alone;
    for (const auto& run : runs) {
        WriteFile(dir / (std::string(run.name) + ".cfg"),
                  Config(run.output, std::string(run.name) + ".err",
                         batch + "RNGSTREAM_SEED=" + run.seed + "\n"));
        ASSERT_EQ(Shell(dir, kestrune + run.name + ".cfg 2> /dev/null"), 0);
        alone.push_back(ReadFile(dir / run.output));
        ASSERT_EQ(DataLines(alone.back()).size(), 100000u);
    }
    ASSERT_NE(alone[0], alone[1]);
    const std::string both = "(" + kestrune + "%s.cfg 2> %s.log; echo $? > %s.status) & ";
    const auto together = [&](const char* first, const char* second) {
        std::string command;
        for (const char* name : {first, second}) {
            char part[512];
            std::snprintf(part, sizeof part, both.c_str(), name, name, name);
            command += part;
        }
        ASSERT_EQ(Shell(dir, command + "wait"), 0);
        for (const char* name : {first, second}) {
            EXPECT_EQ(ReadFile(dir / (std::string(name) + ".status")), "0\n")
                << ReadFile(dir / (std::string(name) + ".log"));
        }
    };
    together("a", "b");
    EXPECT_TRUE(ReadFile(dir / "a.txt") == alone[0]);
    EXPECT_TRUE(ReadFile(dir / "b.txt") == alone[1]);
    together("c", "d");
    const std::string same = ReadFile(dir / "same.txt");
    EXPECT_TRUE(same == alone[2] || same == alone[3]);
    EXPECT_TRUE(RunLeftovers(dir.path()).empty());
}
#endif

}  // namespace
