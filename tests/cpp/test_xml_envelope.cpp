/*
 * Pins down the exact text that the XML tag writers and the console printers produce. Each writer
 * runs on a temporary stream through Written, which hands back its output as a string, so that
 * tags, line breaks and order can be compared literally. RunInfo fixes most arguments of the run
 * information tag and lets a test vary only the strategy, the first seed and the thread count.
 * Null streams are expected to raise a SimException with a set call path and message.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/console_print.h"
#include "engine/sim_exception.h"
#include "engine/xml_envelope.h"
#include "legacy_test_support.h"

namespace {

using legacy_test::ConsoleCapture;

// Runs `write` on a temporary stream and returns what it wrote.
template <class Write>
std::string Written(Write write) {
    // The stream is opened for both writing and reading, and the file behind it disappears when it
    // is closed.
    FILE* file = std::tmpfile();
    write(file);
    // C requires a repositioning call between writing and reading on the same stream; this one
    // also moves back to the first byte.
    std::rewind(file);
    std::string text;
    char block[512];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
    std::fclose(file);
    return text;
}

std::string RunInfo(const char* strategy, const char* initSeed, int threads) {
    return Written([&](FILE* f) {
        WriteRunInfoTag(f, "6.5.3", initSeed, "2", "3", "4", "1990", "i.csv", "c.csv", "m.csv",
                        "cpd.csv", "out.txt", "err.txt", strategy, "1,2,3,4,5,6", "run.cfg", 8,
                        threads, true, false);
    });
}

TEST(XmlEnvelopeTest, RunInfoForRngStreamHasOnlyTheStreamSeed) {
    EXPECT_EQ(RunInfo("RngStream", "1", 2),
              "<RUNINFO>\n<VERSION>6.5.3</VERSION>\n<RNGSTRATEGY>RngStream</RNGSTRATEGY>\n"
              "<SEEDS>\n<RNGSTREAM_SEED>1,2,3,4,5,6</RNGSTREAM_SEED>\n</SEEDS>\n"
              "<PARALLEL>\n<NUM_SEGMENTS>8</NUM_SEGMENTS>\n<NUM_THREADS>2</NUM_THREADS>\n"
              "<MULTI_THREADED>true</MULTI_THREADED>\n<AUTO_SEGMENTS>false</AUTO_SEGMENTS>\n"
              "</PARALLEL>\n<DATAFILES>\n<INPUT_FILE>run.cfg</INPUT_FILE>\n"
              "<INITIATION>i.csv</INITIATION>\n<CESSATION>c.csv</CESSATION>\n"
              "<MORTALITY>m.csv</MORTALITY>\n<CIG_PER_DAY>cpd.csv</CIG_PER_DAY>\n</DATAFILES>\n"
              "<OUTFILES>\n<OUTPUT>out.txt</OUTPUT>\n<ERRORS>err.txt</ERRORS>\n</OUTFILES>\n"
              "<OPTIONS>\n<CESSATION_YR>1990</CESSATION_YR>\n</OPTIONS>\n</RUNINFO>\n");
}

TEST(XmlEnvelopeTest, RunInfoForMersenneTwisterHasTheFourSeedsAndShowsAbsentOnes) {
    const std::string text = RunInfo("MersenneTwister", nullptr, -1);
    EXPECT_NE(text.find("<SEEDS>\n<INIT_PRNG_SEED>(null)</INIT_PRNG_SEED>\n"
                        "<CESS_PRNG_SEED>2</CESS_PRNG_SEED>\n"
                        "<MORTALITY_PRNG_SEED>3</MORTALITY_PRNG_SEED>\n"
                        "<MISC_PRNG_SEED>4</MISC_PRNG_SEED>\n</SEEDS>\n"),
              std::string::npos);
    // The stream seed is passed in this case too, so its absence shows that the strategy selects
    // which seeds are written.
    EXPECT_EQ(text.find("RNGSTREAM_SEED"), std::string::npos);
    // The thread count passed was -1, yet the tag shows 1.
    EXPECT_NE(text.find("<NUM_THREADS>1</NUM_THREADS>"), std::string::npos);
    EXPECT_EQ(text.find("q.csv"), std::string::npos);
}

TEST(XmlEnvelopeTest, NullStreamsAreRefused) {
    try {
        WriteRunInfoTag(nullptr, "6.5.3", "1", "2", "3", "4", "0", "i", "c", "m", "p", "o", "e",
                        "RngStream", "s", "f", 1, 1, false, false);
        // FAIL returns from the test, so a call that does not throw ends it here.
        FAIL();
    } catch (SimException& e) {
        EXPECT_STREQ(e.GetCallPath(), "WriteRunInfoTag()::ERROR");
        EXPECT_STREQ(e.GetMessage(), "Output stream is not initialized.\n");
    }
    // With withhold set nothing would be written, but a null stream must still be refused, so the
    // stream has to be checked first.
    for (bool withhold : {false, true}) {
        try {
            WriteInputTag(nullptr, "0", "1", "1950", nullptr, withhold);
            FAIL();
        } catch (SimException& e) {
            EXPECT_STREQ(e.GetCallPath(), "ERROR|WriteInputTag(FILE*,char*...)");
            EXPECT_STREQ(e.GetMessage(), "Output stream is not initialized.\n");
        }
    }
}

TEST(XmlEnvelopeTest, InputTagUsesLabelsForKnownCodesAndNumbersOtherwise) {
    EXPECT_EQ(Written([](FILE* f) { WriteInputTag(f, "0", "1", "1950", nullptr, false); }),
              "<INPUTS>\n<RACE>All Races</RACE>\n<SEX>Female</SEX>\n<YOB>1950</YOB>\n"
              "</INPUTS>\n");
    // Race 2 and sex 3 have no label, so their numbers stand on lines of their own. An empty
    // repeat leaves out REPEAT, just as a null one does.
    EXPECT_EQ(Written([](FILE* f) { WriteInputTag(f, "2", "3", "1960", "", false); }),
              "<INPUTS>\n<RACE>\n2\n</RACE>\n<SEX>\n3\n</SEX>\n<YOB>1960</YOB>\n</INPUTS>\n");
    EXPECT_EQ(Written([](FILE* f) { WriteInputTag(f, "1", "0", "1970", "25", false); }),
              "<INPUTS>\n<RACE>\n1\n</RACE>\n<SEX>Male</SEX>\n<YOB>1970</YOB>\n"
              "<REPEAT>25</REPEAT>\n</INPUTS>\n");
    EXPECT_EQ(Written([](FILE* f) { WriteInputTag(f, "0", "1", "1950", "5", true); }), "");
}

TEST(XmlEnvelopeTest, SimulationTagsCanBeWithheld) {
    EXPECT_EQ(Written([](FILE* f) {
                  WriteSimulationOpenTag(f, false);
                  WriteSimulationCloseTag(f, false);
                  // The second pair is withheld and must add nothing to the text of the first.
                  WriteSimulationOpenTag(f, true);
                  WriteSimulationCloseTag(f, true);
              }),
              "<SIMULATION>\n</RUN>\n</SIMULATION>\n");
}

TEST(ConsolePrintTest, ErrorsAndMessagesReachTheirStreams) {
    ConsoleCapture console;
    PrintError("e%d ", 1);
    PrintMessageFormatted("m%s", "2");
    // The text holds a conversion without an argument: it must come out unchanged, not be used as
    // a format.
    PrintMessage("%d stays");
    PrintMessage(nullptr);
    EXPECT_EQ(console.err(), "e1 ");
    EXPECT_EQ(console.out(), "m2%d stays");
}

}  // namespace
