/*
 * Checks that a simulation split into segments gives the same persons as its segments computed one
 * by one, whatever the number of threads, and that its failures are reported without losing
 * finished work. Most tests write a config file into a temporary folder, call RunWebVersion and
 * compare the output file, the error file and the console text; others call RunSegmentedBatch,
 * RunSegment or AssembleSegmentFiles directly. Where a test must interfere in the middle of a run,
 * a console hook waits for a given progress line and then changes the files in the run's folder.
 * The expected persons come from plain sequential simulations on substreams advanced step by step.
 * The order of the progress lines therefore matters: moving one would make a hook act at the wrong
 * stage.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/smoking_simulator.h"
#include "legacy/run_web_version.h"
#include "legacy/segmented_run.h"
#include "legacy_test_support.h"
#include "legacy/segment_params.h"
#include "platform/console.h"
#include "platform/private_file.h"
#include "rng/buffered_rng_stream_rng.h"
#include "rng/rng_stream_rng.h"

namespace {

using legacy_test::ConsoleCapture;
using legacy_test::CountOf;
using legacy_test::DataLines;
using legacy_test::Exists;
using legacy_test::FixtureDir;
using legacy_test::ReadFile;
using legacy_test::RunFolderIn;
using legacy_test::RunLeftovers;
using legacy_test::TableLines;
using legacy_test::TempDir;
using legacy_test::WriteFile;

// The tail of a failed run's output: the marker is followed by the closing tags, so the document
// stays closed even when its results are incomplete. Tests compare it with the last characters of
// the file.
const char kMarkerAndClose[] = "<RESULT>\nERROR\n</RESULT>\n</RUN>\n</SIMULATION>\n";

class SegmentedRunTest : public ::testing::Test {
  protected:
    // The flag is a global that outlives a test, so it is cleared on both sides: no earlier test
    // can set it for this one, and this one leaves nothing for the next.
    void SetUp() override { gWithHoldTags = false; }
    void TearDown() override { gWithHoldTags = false; }

    // Writes the config, runs it and keeps the console's error text in err_. The old error file
    // goes first, so that a later check of its absence or content speaks of this run alone. The
    // body comes after the table lines, which lets a test name a table again, as the one with its
    // own CPD_DATA does.
    int Run(const std::string& body, const std::string& outputPath) {
        std::filesystem::remove(dir_ / "err.txt");
        WriteFile(dir_ / "run.cfg", TableLines("legacy_random") + "OUTPUTFILE=" + outputPath +
                                        "\nERRORFILE=" + (dir_ / "err.txt") + "\n" + body);
        ConsoleCapture console;
        const int result = RunWebVersion((dir_ / "run.cfg").c_str());
        // Has to be read while the capture is still in scope. This is the console text; Errors()
        // reads the separate ERRORFILE.
        err_ = console.err();
        return result;
    }
    int Run(const std::string& body) { return Run(body, dir_ / "out.txt"); }

    std::string Output() const { return ReadFile(dir_ / "out.txt"); }
    std::string Errors() const { return ReadFile(dir_ / "err.txt"); }
    // Neither a run folder nor a segment file is left beside the output.
    bool NothingLeft() const { return RunLeftovers(dir_.path()).empty(); }

    TempDir dir_;
    std::string err_;
};

TEST_F(SegmentedRunTest, ResultsDependOnTheSegmentsNotOnTheThreads) {
    // The text ends in an open NUM_SEGMENTS=, so each run below starts its addition with the
    // segment count.
    const std::string body = "SEX=0\nYOB=1950\nREPEAT=40\nNUM_SEGMENTS=";
    ASSERT_EQ(Run(body + "8\nNUM_THREADS=1\n"), 0);
    const std::vector<std::string> oneThread = DataLines(Output());
    ASSERT_EQ(oneThread.size(), 40u);
    for (const char* threads : {"2", "8"}) {
        ASSERT_EQ(Run(body + "8\nNUM_THREADS=" + threads + "\n"), 0);
        EXPECT_EQ(DataLines(Output()), oneThread) << threads << " threads";
        // The tag is expected to hold the configured count, with no allowance for the cores of the
        // machine running the test.
        EXPECT_NE(Output().find(std::string("<NUM_THREADS>") + threads + "</NUM_THREADS>"),
                  std::string::npos);
    }
    EXPECT_FALSE(Exists(dir_ / "err.txt"));
    EXPECT_TRUE(NothingLeft());
    ASSERT_EQ(Run(body + "4\nNUM_THREADS=2\n"), 0);
    // The split decides which substream a person draws from. With 8 segments of 5, the sixth
    // person is the first of segment 1; with 4 segments of 10, the same person is still in segment
    // 0, so the data must differ.
    EXPECT_NE(DataLines(Output()), oneThread);
    // 21 is the length of the two closing lines, 7 characters and 14 with their newlines.
    EXPECT_EQ(Output().substr(Output().size() - 21), "</RUN>\n</SIMULATION>\n");
}

// A segmented run on the default tables keeps its output, byte for byte after the
// run information (which names the machine's paths), on one thread and on
// several: 20000 persons in 7 segments of unequal size, with its own seed.
TEST_F(SegmentedRunTest, TheOutputOfASegmentedRunIsPinned) {
    const std::string tables = std::string(VELMORA_FIXTURES_DIR) + "/../../inst/extdata/2018";
    // Both passes are held to the same hash, so the thread count cannot change a byte. 20000 = 7 *
    // 2857 + 1, which makes the first block 2858 persons and the other six 2857.
    for (const char* threads : {"1", "3"}) {
        SCOPED_TRACE(threads);
        WriteFile(dir_ / "run.cfg", "INIT_PROB=" + tables + "/smok/initiation.csv\nCESS_PROB=" +
                                        tables + "/smok/cessation.csv\nMORTALITY_PROB=" + tables +
                                        "/mort/acm.csv\nCPD_DATA=" + tables +
                                        "/smok/cpd.csv\nOUTPUTFILE=" + (dir_ / "out.txt") +
                                        "\nERRORFILE=" + (dir_ / "err.txt") +
                                        "\nRACE=0\nSEX=1\nYOB=1960\nREPEAT=20000\n"
                                        "NUM_SEGMENTS=7\nRNGSTREAM_SEED=11,22,33,44,55,66\n"
                                        "NUM_THREADS=" +
                                        threads + "\n");
        ConsoleCapture console;
        ASSERT_EQ(RunWebVersion((dir_ / "run.cfg").c_str()), 0);
        const std::string output = Output();
        // 11 is the length of the closing tag with its newline. Were the tag missing, npos + 11
        // would wrap to 10 and the hash would cover other text, so the test would still fail.
        const std::string body = output.substr(output.find("</RUNINFO>\n") + 11);
        std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
        // Reading the bytes as unsigned char keeps those above 127 from being sign-extended into
        // the upper bits of the hash. The product wraps modulo 2^64, as the algorithm intends.
        for (const unsigned char c : body) hash = (hash ^ c) * 0x100000001b3ull;
        EXPECT_EQ(hash, 0x83f08c0cf4da374aull);
        // One line per person plus 10 others. When the hash fails, this count tells lost or added
        // lines from changed content.
        EXPECT_EQ(CountOf(body, "\n"), 20010u);
    }
}

// Segment k simulates its block of persons on its own substreams.
std::vector<std::string> ExpectedSegments(const std::vector<int>& sizes) {
    const std::string dir = FixtureDir("legacy_random");
    VovazarEvizudadeSharedData* shared = Smoking_Simulator::CreateSharedData(
        (dir + "/smok/initiation.csv").c_str(), (dir + "/smok/cessation.csv").c_str(),
        (dir + "/mort/acm.csv").c_str(), (dir + "/smok/cpd.csv").c_str());
    std::string text;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        // A new simulator for each segment, so that no generator state passes from one block to
        // the next; only the tables are shared.
        Smoking_Simulator simulator(shared, 1, 0);
        std::unique_ptr<RngStreamRNG> rng(new RngStreamRNG());
        // The configs compared with this name no seed, so the default one has to be used here.
        rng->initialize(kDefaultRngStreamSeed);
        // Segment k stands k substreams after the seed, and segment 0 stays at the start. The
        // generator is set up anew each time, so 30 segments cost 0 + 1 + ... + 29 = 435 steps.
        for (std::size_t i = 0; i < k; ++i) rng->incrementSubstreams();
        // The simulator takes over the generator, hence release(); keeping it in the unique_ptr as
        // well would free it twice.
        simulator.setRNGStrategy(rng.release());
        FILE* file = std::tmpfile();
        for (int i = 0; i < sizes[k]; ++i) simulator.RunSimulationSingle(1, 0, 1952, file);
        // The stream was just written, and C requires a repositioning before it is read; without
        // it the reads would also start at the end of the data.
        std::rewind(file);
        char block[4096];
        // fread does not terminate the block, so just the n bytes it reports are appended; a count
        // of 0 ends the loop.
        std::size_t n;
        while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
        std::fclose(file);
    }
    // Gives up the creator's reference. The simulators died with their loop passes, so this is the
    // last one and the record goes with it.
    shared->release();
    return DataLines(text);
}

TEST_F(SegmentedRunTest, PersonsAreSplitIntoConsecutiveBlocks) {
    ASSERT_EQ(Run("RACE=1\nSEX=0\nYOB=1952\nREPEAT=10\nNUM_SEGMENTS=4\nNUM_THREADS=2\n"), 0);
    // 10 persons over 4 segments leave a remainder of 2, which goes to the first segments one
    // person each: 3, 3, 2, 2.
    EXPECT_EQ(DataLines(Output()), ExpectedSegments({3, 3, 2, 2}));

    ASSERT_EQ(Run("RACE=1\nSEX=0\nYOB=1952\nREPEAT=2\nNUM_SEGMENTS=4\nNUM_THREADS=1\n"), 0);
    // With 2 persons for 4 segments the last two blocks are empty. They must add no line and cause
    // no error, so the expectation lists the first two alone.
    EXPECT_EQ(DataLines(Output()), ExpectedSegments({1, 1}));
    EXPECT_TRUE(NothingLeft());
}

// Far more segments than persons: every segment's strategy used to be built
// before the first segment ran, advanced one substream step at a time (minutes
// and gigabytes for this plan). A worker now builds it when it takes the
// segment, with one jump, and the persons are those of the step-by-step plan.
TEST_F(SegmentedRunTest, AHugeSegmentPlanGivesTheStepByStepResult) {
    ASSERT_EQ(Run("RACE=1\nSEX=0\nYOB=1952\nREPEAT=30\nNUM_SEGMENTS=32767\nNUM_THREADS=2\n"), 0);
    // Just the first 30 of the 32767 segments get a person, one each. The parentheses matter: they
    // make a vector of thirty ones, where braces would make the two elements 30 and 1.
    EXPECT_EQ(DataLines(Output()), ExpectedSegments(std::vector<int>(30, 1)));
    // The message gives the planned number of segments, including those without persons.
    EXPECT_NE(err_.find("  [INFO] Running 32767 segments on 2 threads\n"), std::string::npos);
    EXPECT_TRUE(NothingLeft());
}

// The notes of reading the tables reach the console twice, as they always have:
// once for the run's own simulator and once where the segments take the tables.
TEST_F(SegmentedRunTest, TheTablesNotesComeBeforeTheRunAndAgainForTheSegments) {
    const std::string cpd = dir_ / "cpd.csv";
    // The added row has a cohort of 1800 to 1801, which matches no initiation cohort. It is
    // skipped rather than refused, and gives the reading a note to print: 88 rows loaded, 1
    // skipped.
    WriteFile(cpd, ReadFile(FixtureDir("legacy_random") + "/smok/cpd.csv") +
                       "0,0,1800,1801,10,0.3,0.5,0.2\n");
    const std::string note =
        "[INFO] CPD file: 88 rows loaded, 1 rows skipped (cohort labels not matching initiation "
        "cohorts).\n";
    for (const char* threads : {"1", "2"}) {
        SCOPED_TRACE(threads);
        ASSERT_EQ(Run("CPD_DATA=" + cpd + "\nSEX=0\nYOB=1950\nREPEAT=10\nNUM_SEGMENTS=2\n" +
                      "NUM_THREADS=" + threads + "\n"),
                  0);
        const std::string expected = note + note + "  [TIMING] Shared data creation: ";
        // Compares from the first character on, so the two notes must open the console text and
        // nothing may come between them or before the timing line.
        EXPECT_EQ(err_.substr(0, expected.size()), expected);
    }
}

// Calls `act` with the run folder beside `dir` when the run prints `line`:
// what a test does to the run's own files while it runs.
struct DuringTheRun {
    // The hooks are plain functions without a context argument, so Write finds its object through
    // this static pointer. There can be just one such object at a time.
    static DuringTheRun*& Current() {
        static DuringTheRun* current = nullptr;
        return current;
    }
    DuringTheRun(std::string dir, std::string line, void (*act)(const std::string& folder))
        : dir_(std::move(dir)), line_(std::move(line)), act_(act) {
        // Set before the hooks are installed, because Write dereferences it at the first console
        // output.
        Current() = this;
        platform::InstallHooks({&Write, [](platform::Stream) {}, [](const char*) {}, false});
    }
    ~DuringTheRun() {
        // The reverse of the constructor's order: with the pointer cleared first, output arriving
        // in between would go through a null pointer.
        platform::ResetHooks();
        Current() = nullptr;
    }
    // Receives the run's console output and looks for the awaited line. The act runs inside this
    // call, so the run waits until it returns. The line has to arrive within a single write to be
    // found, and it triggers the act again if it is printed again.
    static void Write(platform::Stream, const char* text, std::size_t length) {
        DuringTheRun& self = *Current();
        // Text is recorded before the search, so console_ holds the whole output, the awaited line
        // included.
        self.console_.append(text, length);
        if (std::string(text, length).find(self.line_) == std::string::npos) return;
        // The name is looked up now because the folder exists only during the run when all goes
        // well. It is stored before the act, so a test can use it whatever the act does.
        self.folder_ = RunFolderIn(self.dir_);
        self.act_(self.folder_);
    }
    std::string dir_, line_;
    void (*act_)(const std::string& folder);
    std::string folder_;   // the run folder the act was given
    std::string console_;  // what the run wrote to the console
};

// A folder standing where segment 2 wants its temporary file makes exactly that segment fail,
// while its neighbours can still write theirs.
void PlantAFolderAtSegmentTwo(const std::string& folder) {
    std::filesystem::create_directory(folder + "/vlm_segment_2.tmp");
}

// A segment that fails leaves the temporary files written so far in the run's
// folder, which the console names, and the output is marked.
TEST_F(SegmentedRunTest, AFailingSegmentLeavesItsTemporaryFilesAndAMarker) {
    for (const char* threads : {"2", "1"}) {
        SCOPED_TRACE(std::string("NUM_THREADS=") + threads);
        // The error file is compared whole below, so nothing of the previous pass may be left in
        // it.
        std::filesystem::remove(dir_ / "err.txt");
        WriteFile(dir_ / "run.cfg", TableLines("legacy_random") + "OUTPUTFILE=" +
                                        (dir_ / "out.txt") + "\nERRORFILE=" + (dir_ / "err.txt") +
                                        "\nSEX=0\nYOB=1950\nREPEAT=10\nNUM_SEGMENTS=4\n" +
                                        "NUM_THREADS=" + threads + "\n");
        // This line is printed once the run's folder exists and before the segments start, which
        // leaves time to plant the folder.
        DuringTheRun plant(dir_.path(), "[TIMING] RNG pre-creation", &PlantAFolderAtSegmentTwo);
        const int result = RunWebVersion((dir_ / "run.cfg").c_str());
        const std::string folder = plant.folder_;
        // Empty means the awaited line never came or no folder was found. The checks and the
        // removal below build on this name, so the test stops here.
        ASSERT_FALSE(folder.empty());
        const std::string refusal =
            "Refusing temporary segment file '" + folder + "/vlm_segment_2.tmp': it is a directory";
        EXPECT_EQ(result, 1);
        EXPECT_NE(plant.console_.find("Segment 2 std::exception: " + refusal + "\n"),
                  std::string::npos);
        EXPECT_NE(plant.console_.find("  [INFO] The temporary files of the failed run are kept "
                                      "in: " +
                                      folder + "\n"),
                  std::string::npos);
        // With worker threads the other segments still run after the failure: segment 3 leaves its
        // file, and the failures are gathered under one heading with their segment numbers.
        if (std::string(threads) == "2") {
            EXPECT_EQ(Errors(), "\n<ERROR>\nParallel execution failed:\n  Segment 2: " + refusal +
                                    "\n</ERROR>\n<CALLPATH>\nMain:ParallelProcessing()\n"
                                    "</CALLPATH>\n");
            EXPECT_TRUE(Exists(folder + "/vlm_segment_3.tmp"));
        } else {
            // On the calling thread the first failure ends the run.
            EXPECT_EQ(Errors(), "\n<ERROR>" + refusal +
                                    "</ERROR>\n<CALLPATH>\nMain:ParallelProcessing()\n"
                                    "</CALLPATH>\n");
            EXPECT_FALSE(Exists(folder + "/vlm_segment_3.tmp"));
        }
        EXPECT_TRUE(Exists(folder + "/vlm_segment_0.tmp") && Exists(folder + "/vlm_segment_1.tmp"));
        EXPECT_TRUE(std::filesystem::is_directory(folder + "/vlm_segment_2.tmp"));
        const std::string output = Output();
        EXPECT_EQ(output.substr(output.size() - std::string(kMarkerAndClose).size()),
                  kMarkerAndClose);
        // No segment reaches the output when one has failed, not even the finished segments 0 and
        // 1.
        EXPECT_EQ(DataLines(output).size(), 0u);
        // A failed run keeps its folder, so the test removes it; the next pass searches the same
        // directory for its own run folder.
        std::filesystem::remove_all(folder);
    }
}

// Temporary files live in a folder of the run's own: whatever others put beside
// the output under the names they once had (a leftover, a link, a folder, a
// pipe) is never opened, followed or removed, and a link's target is untouched.
TEST_F(SegmentedRunTest, WhatStandsBesideTheOutputIsNeverOpened) {
    struct Case {
        const char* what;
        void (*plant)(const std::string& path, const std::string& victim);
    };
    const Case cases[] = {
        {"leftover",
         [](const std::string& path, const std::string&) { WriteFile(path, "stale\n"); }},
        {"link", [](const std::string& path,
                    const std::string& victim) { std::filesystem::create_symlink(victim, path); }},
        {"dangling link",
         [](const std::string& path, const std::string& victim) {
             // The target does not exist, so a run that opened the link for writing would create
             // it.
             std::filesystem::create_symlink(victim + ".absent", path);
         }},
        {"folder", [](const std::string& path,
                      const std::string&) { std::filesystem::create_directory(path); }},
        {"pipe", [](const std::string& path,
                    const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string victim = dir / "victim.txt";
        WriteFile(victim, "keep me\n");
        // The plain name that segment 1 uses inside the run's folder. With 6 persons in 3
        // segments, segment 1 has two persons and does write a file.
        const std::string planted = dir / "vlm_segment_1.tmp";
        c.plant(planted, victim);
        const platform::PathKind before = platform::KindAt(planted);
        WriteFile(dir / "run.cfg", TableLines("legacy_random") + "OUTPUTFILE=" + (dir / "out.txt") +
                                       "\nERRORFILE=" + (dir / "err.txt") +
                                       "\nSEX=0\nYOB=1950\nREPEAT=6\nNUM_SEGMENTS=3\n"
                                       "NUM_THREADS=2\n");
        ConsoleCapture console;
        EXPECT_EQ(RunWebVersion((dir / "run.cfg").c_str()), 0);
        EXPECT_EQ(DataLines(ReadFile(dir / "out.txt")).size(), 6u);
        EXPECT_EQ(ReadFile(victim), "keep me\n");
        // Compares the kind found before and after the run, which shows a planted item being
        // replaced by a file of the same name.
        EXPECT_EQ(platform::KindAt(planted), before);
        EXPECT_EQ(RunLeftovers(dir.path()), std::vector<std::string>{"vlm_segment_1.tmp"});
    }
}

TEST_F(SegmentedRunTest, ATemporaryFileThatCannotBeCreatedFailsItsSegment) {
    // The record carries no tables and no persons, so the failure to open the file must come
    // before the segment needs either.
    SegmentParams p{};
    p.segmentIndex = 3;
    std::snprintf(p.tempFilePath, sizeof p.tempFilePath, "%s",
                  (dir_ / "no-such-folder/vlm_segment_3.tmp").c_str());
    ConsoleCapture console;
    try {
        RunSegment(p);
        ADD_FAILURE() << "no error";
    } catch (const SimException& e) {
        // The exception carries the bare message; the segment's number is added in the console
        // line, which is written before the exception reaches the caller.
        EXPECT_STREQ(e.GetMessage(), "Could not open temp file");
        EXPECT_STREQ(e.GetCallPath(), "Error");
    }
    EXPECT_EQ(console.err(), "Segment 3 error: Could not open temp file\n");
}

TEST_F(SegmentedRunTest, TheRepeatedPersonIsCheckedBeforeTheSplit) {
    struct Case {
        const char* person;
        const char* message;
    };
    // In the first row race 1 and sex 1 are each accepted elsewhere; the pair is what is refused.
    // For the wrapping rows: 65536 and 65537 leave 0 and 1 in 16 bits, 67486 - 65536 = 1950,
    // -63586 + 65536 = 1950, and 4294967296 is 2^32, which leaves 0 even in 32 bits.
    const Case cases[] = {
        {"RACE=1\nSEX=1\nYOB=1950\n", "Invalid Race/Sex Combination: 1/1, supplied to Orvandel."},
        {"SEX=0\nYOB=1953\n", "Invalid Year of Birth: 1953, supplied to Orvandel."},
        {"SEX=2\nYOB=1950\n", "Invalid Sex Value: 2, supplied to Orvandel."},
        {"RACE=5\nSEX=0\nYOB=1950\n", "Invalid Race Value: 5, supplied to Orvandel."},
        // Judged as written, not as the codes they would wrap into (0, 1 and 1950).
        {"RACE=65536\nSEX=0\nYOB=1950\n", "Invalid Race Value: 65536, supplied to Orvandel."},
        {"RACE=4294967296\nSEX=0\nYOB=1950\n",
         "Invalid Race Value: 4294967296, supplied to Orvandel."},
        {"SEX=65537\nYOB=1950\n", "Invalid Sex Value: 65537, supplied to Orvandel."},
        {"SEX=0\nYOB=67486\n", "Invalid Year of Birth: 67486, supplied to Orvandel."},
        {"SEX=0\nYOB=-63586\n", "Invalid Year of Birth: -63586, supplied to Orvandel."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.person);
        EXPECT_EQ(Run(std::string(c.person) + "REPEAT=10\nNUM_SEGMENTS=4\nNUM_THREADS=2\n"), 1);
        // The call path names RunSimulation and not ParallelProcessing: the person is refused as
        // in an unsegmented run, once for the whole run and not once per segment.
        EXPECT_EQ(Errors(), std::string("\n<ERROR>") + c.message +
                                "</ERROR>\n<CALLPATH>Error|RunSimulation(short,short,short)"
                                "</CALLPATH>");
        EXPECT_TRUE(NothingLeft());
        EXPECT_EQ(Output().substr(Output().size() - std::string(kMarkerAndClose).size()),
                  kMarkerAndClose);
    }
}

TEST_F(SegmentedRunTest, TemporaryPathsMustFitTheirBuffer) {
    // Each step adds 41 characters, so the folder ends at 250 or more. The run folder adds 9 + 6
    // characters and the file name 18, giving at least 283, beyond the limit of 256. Parts of 40
    // characters keep each folder name itself acceptable to the file system.
    std::string folder = dir_.path();
    while (folder.size() < 250) folder += "/" + std::string(40, 'd');
    std::filesystem::create_directories(folder);
    EXPECT_EQ(
        Run("SEX=0\nYOB=1950\nREPEAT=4\nNUM_SEGMENTS=2\nNUM_THREADS=2\n", folder + "/out.txt"), 1);
    const std::string refusal =
        "<ERROR>Temporary segment file path is too long (256 characters or more): " + folder +
        "/vlm_run_";
    const std::size_t at = Errors().find(refusal);
    // The position is used for arithmetic below, so a missing refusal has to end the test here.
    ASSERT_NE(at, std::string::npos) << Errors();
    // Skips the 6 characters of the folder name that differ from run to run; 26 is the file name's
    // 18 plus 8 for the closing tag.
    EXPECT_EQ(Errors().substr(at + refusal.size() + 6, 26), "/vlm_segment_0.tmp</ERROR>");
    EXPECT_NE(ReadFile(folder + "/out.txt").find(kMarkerAndClose), std::string::npos);
    EXPECT_TRUE(RunLeftovers(folder).empty());
}

// Called from within the run, after the segments and before the assembly, when their files must be
// there. A failed ASSERT leaves only this function; the run goes on and the test is marked as
// failed.
void SeeTheSegmentFiles(const std::string& folder) {
    ASSERT_FALSE(folder.empty()) << "no run folder in the current folder";
    EXPECT_TRUE(Exists(folder + "/vlm_segment_0.tmp") && Exists(folder + "/vlm_segment_1.tmp"));
}

TEST_F(SegmentedRunTest, TemporaryFilesOfAPlainOutputNameGoToTheCurrentFolder) {
    // The current folder belongs to the whole process, so it is saved here and put back before the
    // results are checked.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    WriteFile(dir_ / "run.cfg", TableLines("legacy_random") +
                                    "OUTPUTFILE=out.txt\nERRORFILE=err.txt\nSEX=0\nYOB=1950\n"
                                    "REPEAT=4\nNUM_SEGMENTS=2\nNUM_THREADS=1\n");
    int result;
    std::string folder;
    {
        DuringTheRun look(".", "[TIMING] Segment execution", &SeeTheSegmentFiles);
        result = RunWebVersion("run.cfg");
        folder = look.folder_;
    }
    std::filesystem::current_path(previous);
    EXPECT_EQ(result, 0);
    // A search backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(folder.rfind("./vlm_run_", 0), 0u);
    EXPECT_EQ(DataLines(Output()).size(), 4u);
    EXPECT_TRUE(NothingLeft());
}

TEST_F(SegmentedRunTest, WorkersAreLimitedByCoresAndSegmentsAndReportInOrder) {
    struct Case {
        int threads, hardware, segments;
        const char* lines;
    };
    // The worker count is the smallest of the request, the cores and the segments: 8 asked on 2
    // cores gives 2, with a warning. A request of -1 leaves it to the cores and segments, so 8
    // cores and 3 segments give 3. The core count is passed in, which makes the results
    // independent of the test machine.
    const Case cases[] = {
        {8, 2, 3,
         "  [WARNING] NUM_THREADS=8 exceeds available cores (2). Using 2 threads.\n"
         "            Using more threads than cores provides no benefit and may cause "
         "instability.\n  [INFO] Running 3 segments on 2 threads\n"},
        {-1, 8, 3, "  [INFO] Running 3 segments on 3 threads\n"},
        // A machine of one core still runs its one worker on a thread of its own.
        {-1, 1, 3, "  [INFO] Running 3 segments on 1 threads\n"},
        {4, 1, 3,
         "  [WARNING] NUM_THREADS=4 exceeds available cores (1). Using 1 threads.\n"
         "            Using more threads than cores provides no benefit and may cause "
         "instability.\n  [INFO] Running 3 segments on 1 threads\n"},
    };
    const std::string dir = FixtureDir("legacy_random");
    const std::string init = dir + "/smok/initiation.csv", cess = dir + "/smok/cessation.csv",
                      mort = dir + "/mort/acm.csv", cpd = dir + "/smok/cpd.csv";
    const std::string outputPath = dir_ / "direct.txt";
    for (const Case& c : cases) {
        // Opened with "w", which empties what the previous case left, so that the line counts
        // below belong to one case.
        FILE* output = std::fopen(outputPath.c_str(), "w");
        FILE* errors = std::fopen((dir_ / "direct_err.txt").c_str(), "w");
        SegmentedBatch batch{init.c_str(),
                             cess.c_str(),
                             mort.c_str(),
                             cpd.c_str(),
                             outputPath.c_str(),
                             outputPath.c_str(),
                             dir_.path().c_str(),
                             "0",
                             "1",
                             "1951",
                             7,
                             0,
                             {1, 2, 3, 4, 5, 6},
                             c.segments,
                             c.threads,
                             c.hardware,
                             errors,
                             true};
        ConsoleCapture console;
        ASSERT_TRUE(RunSegmentedBatch(batch, output).completed);
        std::fclose(errors);
        EXPECT_NE(console.err().find(c.lines), std::string::npos) << console.err();
        std::size_t at = 0;
        for (const char* line :
             {"  [TIMING] Shared data creation: ", "  [TIMING] RNG pre-creation: ",
              "  [INFO] Running", "    [SEG0] Setup: ", "    [Thread 0] ",
              "  [TIMING] Segment execution: ", "  [TIMING] File assembly: ",
              "  [TIMING] Total parallel section: "}) {
            // Each search starts where the previous line was found, which checks the order as well
            // as the presence. After a miss the position is npos and the later searches miss too,
            // so the first line reported is the one to look at.
            at = console.err().find(line, at);
            EXPECT_NE(at, std::string::npos) << line;
        }
        // Tags withheld: only the data lines.
        const std::string text = ReadFile(outputPath);
        EXPECT_EQ(DataLines(text).size(), 7u);
        EXPECT_EQ(CountOf(text, "\n"), 7u);
    }
}

// A segment builds its strategy itself, moved to its substreams by one jump: it
// draws what a strategy moved there step by step draws.
TEST_F(SegmentedRunTest, ASegmentDrawsFromItsOwnSubstreams) {
    const std::string dir = FixtureDir("legacy_random");
    VovazarEvizudadeSharedData* shared = Smoking_Simulator::CreateSharedData(
        (dir + "/smok/initiation.csv").c_str(), (dir + "/smok/cessation.csv").c_str(),
        (dir + "/mort/acm.csv").c_str(), (dir + "/smok/cpd.csv").c_str());
    std::unique_ptr<SegmentParams[]> records(new SegmentParams[2]());
    // Neighbouring records must not share a 64-byte block. Testing the second element covers the
    // size of the record as well as the start of the array.
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(&records[1]) % 64, 0u);
    SegmentParams& p = records[1];
    // The expectation further down repeats these values by hand: 25 persons, segment 2, race 0,
    // sex 1, born 1951 and the same seeds. The values are positional and must follow the order of
    // the fields.
    p = SegmentParams{shared, 0, 25, 2, 0, 1, 1951, 1, 0, {}, {9, 8, 7, 6, 5, 4}};
    // Has to come after the assignment above, which overwrites the whole record, the path
    // included.
    std::snprintf(p.tempFilePath, sizeof p.tempFilePath, "%s", (dir_ / "segment.tmp").c_str());
    ConsoleCapture console;
    RunSegment(p);

    Smoking_Simulator simulator(shared, 1, 0);
    std::unique_ptr<RngStreamRNG> rng(new RngStreamRNG());
    rng->initialize(p.rngSeeds);
    // Two single steps for segment 2, taken before the generator is wrapped in its buffer.
    rng->incrementSubstreams();
    rng->incrementSubstreams();
    simulator.setRNGStrategy(new BufferedRngStreamRNG(rng.release(), 10000, true));
    const std::string expected = (dir_ / "expected.tmp");
    FILE* file = std::fopen(expected.c_str(), "w");
    for (int i = 0; i < 25; ++i) simulator.RunSimulationSingle(0, 1, 1951, file);
    std::fclose(file);
    // The local simulator still holds its own reference, so the tables live until it is destroyed
    // at the end of the test.
    shared->release();
    // Without this count, two empty files would pass the comparison that follows.
    EXPECT_EQ(DataLines(ReadFile(dir_ / "segment.tmp")).size(), 25u);
    EXPECT_EQ(ReadFile(dir_ / "segment.tmp"), ReadFile(expected));
    EXPECT_EQ(console.err(), "");
}

TEST_F(SegmentedRunTest, AssemblyAppendsInOrderAndKeepsFilesItCannotDeliver) {
    WriteFile(dir_ / "a.tmp", "first\n");
    WriteFile(dir_ / "b.tmp", "second\n");
    WriteFile(dir_ / "out.txt", "head\n");
    const std::vector<std::string> files = {dir_ / "a.tmp", dir_ / "b.tmp"};
    {
        // An output that cannot be opened fails the assembly; every file stays.
        ConsoleCapture console;
        try {
            AssembleSegmentFiles(files, dir_ / "no/out.txt", true);
            ADD_FAILURE() << "an output that cannot be opened passed";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Could not open output file: " + (dir_ / "no/out.txt"));
        }
        EXPECT_EQ(console.err(), "Could not open output file: " + (dir_ / "no/out.txt") + "\n");
    }
    EXPECT_TRUE(Exists(dir_ / "a.tmp") && Exists(dir_ / "b.tmp"));
    // Returns 0 on success and an error number when a write fails; a file that cannot be opened is
    // reported by an exception instead. The text is appended after what the output already holds.
    EXPECT_EQ(AssembleSegmentFiles(files, dir_ / "out.txt", false), 0);
    EXPECT_EQ(ReadFile(dir_ / "out.txt"), "head\nfirst\nsecond\n");
    EXPECT_FALSE(Exists(dir_ / "a.tmp") || Exists(dir_ / "b.tmp"));

    // A file that cannot be read would leave its persons out: the assembly stops
    // there, naming it, and what follows stays in place.
    WriteFile(dir_ / "a.tmp", "first\n");
    WriteFile(dir_ / "b.tmp", "second\n");
    try {
        AssembleSegmentFiles({dir_ / "a.tmp", dir_ / "missing.tmp", dir_ / "b.tmp"},
                             dir_ / "out.txt", true);
        ADD_FAILURE() << "a missing file was skipped";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Temporary segment file '" + (dir_ / "missing.tmp") +
                                             "' could not be opened for reading: No such file "
                                             "or directory");
    }
    // The second "first" is the new a.tmp: what was delivered before the missing file stays in the
    // output.
    EXPECT_EQ(ReadFile(dir_ / "out.txt"), "head\nfirst\nsecond\nfirst\n");
    // A file is removed once it has been delivered, so the files still in place are those whose
    // persons the output lacks.
    EXPECT_FALSE(Exists(dir_ / "a.tmp"));
    EXPECT_TRUE(Exists(dir_ / "b.tmp"));
}

void TakeSegmentOneAway(const std::string& folder) {
    std::filesystem::remove(folder + "/vlm_segment_1.tmp");
}

// Once every segment has run, before the assembly, segment 1's file goes away:
// its persons would be missing from an output reported as complete.
TEST_F(SegmentedRunTest, ASegmentFileThatCannotBeReadFailsTheRun) {
    for (const char* threads : {"1", "2"}) {
        SCOPED_TRACE(std::string("NUM_THREADS=") + threads);
        std::filesystem::remove(dir_ / "err.txt");
        WriteFile(dir_ / "run.cfg", TableLines("legacy_random") + "OUTPUTFILE=" +
                                        (dir_ / "out.txt") + "\nERRORFILE=" + (dir_ / "err.txt") +
                                        "\nSEX=0\nYOB=1950\nREPEAT=10\nNUM_SEGMENTS=3\n" +
                                        "NUM_THREADS=" + threads + "\n");
        std::string folder;
        int result;
        {
            // This timing line falls between the last segment and the assembly, so segment 1 has
            // written its file and nobody has read it yet.
            DuringTheRun takeAway(dir_.path(), "[TIMING] Segment execution", &TakeSegmentOneAway);
            result = RunWebVersion((dir_ / "run.cfg").c_str());
            folder = takeAway.folder_;
        }
        EXPECT_EQ(result, 1);
        EXPECT_EQ(Errors(), "\n<ERROR>Temporary segment file '" + folder +
                                "/vlm_segment_1.tmp' could not be opened for reading: No such "
                                "file or directory</ERROR>\n<CALLPATH>\nMain:ParallelProcessing()\n"
                                "</CALLPATH>\n");
        // Segment 0 reached the output before the assembly stopped; segment 2 stays.
        const std::string output = Output();
        // 10 persons in 3 segments are split 4, 3, 3, and only segment 0 was delivered.
        EXPECT_EQ(DataLines(output).size(), 4u);
        EXPECT_EQ(output.substr(output.size() - std::string(kMarkerAndClose).size()),
                  kMarkerAndClose);
        // The first was removed after its delivery, the second by the test itself.
        EXPECT_FALSE(Exists(folder + "/vlm_segment_0.tmp") ||
                     Exists(folder + "/vlm_segment_1.tmp"));
        EXPECT_TRUE(Exists(folder + "/vlm_segment_2.tmp"));
        std::filesystem::remove_all(folder);
    }
}

// The run gathers its output in this file of its own folder. A directory in its place makes the
// assembly's attempt to open it fail, while the configured output stays untouched.
void BarTheOutput(const std::string& folder) {
    std::filesystem::remove(folder + "/vlm_output.tmp");
    std::filesystem::create_directory(folder + "/vlm_output.tmp");
}

// An assembly that cannot open the output fails the run: the earlier output
// stays as it was, and the segments' files stay in the run's folder.
TEST_F(SegmentedRunTest, AnAssemblyThatCannotOpenItsOutputFailsTheRun) {
    WriteFile(dir_ / "out.txt", "earlier\n");
    WriteFile(dir_ / "run.cfg", TableLines("legacy_random") + "OUTPUTFILE=" + (dir_ / "out.txt") +
                                    "\nERRORFILE=" + (dir_ / "err.txt") +
                                    "\nSEX=0\nYOB=1950\nREPEAT=10\nNUM_SEGMENTS=3\n"
                                    "NUM_THREADS=2\n");
    // Copied out before the hook object goes, since its text and folder name go with it.
    std::string folder, console;
    int result;
    {
        DuringTheRun bar(dir_.path(), "[TIMING] Segment execution", &BarTheOutput);
        result = RunWebVersion((dir_ / "run.cfg").c_str());
        folder = bar.folder_;
        console = bar.console_;
    }
    EXPECT_EQ(result, 1);
    EXPECT_NE(console.find("Could not open output file: " + folder + "/vlm_output.tmp\n"),
              std::string::npos);
    EXPECT_NE(console.find("  [INFO] The temporary files of the failed run are kept in: " + folder),
              std::string::npos);
    // The error file names the output the user configured, with the system's reason, while the
    // console names the temporary file that could not be opened.
    EXPECT_EQ(Errors(), "\n<ERROR>\nOutput file '" + (dir_ / "out.txt") +
                            "' could not be written: Is a directory\n</ERROR>\n<CALLPATH>\n"
                            "Main:ParallelProcessing()\n</CALLPATH>\n");
    EXPECT_EQ(Output(), "earlier\n");
    // Nothing was delivered, so all three files must still be there.
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(Exists(folder + "/vlm_segment_" + std::to_string(k) + ".tmp")) << k;
    }
    std::filesystem::remove_all(folder);
}

TEST_F(SegmentedRunTest, AnOutputThatRefusesTheSegmentsKeepsThem) {
    // Writes to this device fail with ENOSPC, which stands in for a full disk; systems without it
    // skip the test.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // More than the assembly's buffer, so that the first file's copy already fails.
    WriteFile(dir_ / "a.tmp", std::string(300000, 'x'));
    WriteFile(dir_ / "b.tmp", "second\n");
    EXPECT_EQ(AssembleSegmentFiles({dir_ / "a.tmp", dir_ / "b.tmp"}, "/dev/full", true), ENOSPC);
    // The first file stays although part of it may have been read: it counts as delivered only
    // when its whole copy succeeded.
    EXPECT_TRUE(Exists(dir_ / "a.tmp") && Exists(dir_ / "b.tmp"));
}

}  // namespace
