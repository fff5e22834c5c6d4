/*
 * Prints the run-information, inputs and simulation elements of the result output as fixed
 * sequences of tagged lines. No state is kept between calls: each function writes straight to the
 * stream it is given, so the elements nest properly only when the caller makes the calls in
 * document order and pairs the opening tag with the closing one. Race and sex arrive as text and
 * are turned into integers, which decide between a label and a bare number.
 */
#include "engine/xml_envelope.h"

#include <cstdlib>
#include <cstring>

#include "engine/rng_strategy_names.h"
#include "engine/sim_exception.h"
#include "engine/smoking_simulator.h"

namespace {

// Absent texts are written as the C library has always shown them.
const char* Shown(const char* text) { return text != nullptr ? text : "(null)"; }

// atoi reads a leading number only: "2x" gives 2, while "abc" gives 0, so null and non-numeric
// text cannot be told apart from "0" by the callers.
int IntegerOf(const char* text) { return text != nullptr ? std::atoi(text) : 0; }

const char* BoolText(bool value) { return value ? "true" : "false"; }

}  // namespace

void WriteRunInfoTag(FILE* out, const char* version, const char* initSeed, const char* cessSeed,
                     const char* mortSeed, const char* miscSeed, const char* cessationYear,
                     const char* initPath, const char* cessPath, const char* mortPath,
                     const char* cpdPath, const char* outputPath, const char* errorPath,
                     const char* rngStrategy, const char* rngStreamSeed, const char* inputFile,
                     int numSegments, int numThreads, bool multiThreaded, bool autoSegments) {
    if (out == nullptr) {
        throw SimException("WriteRunInfoTag()::ERROR", "Output stream is not initialized.\n",
                           GENERAL_ERROR);
    }
    WriteToFile(out, "<RUNINFO>\n");
    WriteToFile(out, "<VERSION>%s</VERSION>\n", Shown(version));
    WriteToFile(out, "<RNGSTRATEGY>%s</RNGSTRATEGY>\n", Shown(rngStrategy));
    WriteToFile(out, "<SEEDS>\n");
    // The null test must come before strcmp. The match is exact, case included; a null or any
    // other strategy name gets the single stream seed instead.
    if (rngStrategy != nullptr && std::strcmp(rngStrategy, kMersenneTwisterStrategy) == 0) {
        WriteToFile(out, "<INIT_PRNG_SEED>%s</INIT_PRNG_SEED>\n", Shown(initSeed));
        WriteToFile(out, "<CESS_PRNG_SEED>%s</CESS_PRNG_SEED>\n", Shown(cessSeed));
        WriteToFile(out, "<MORTALITY_PRNG_SEED>%s</MORTALITY_PRNG_SEED>\n", Shown(mortSeed));
        WriteToFile(out, "<MISC_PRNG_SEED>%s</MISC_PRNG_SEED>\n", Shown(miscSeed));
    } else {
        WriteToFile(out, "<RNGSTREAM_SEED>%s</RNGSTREAM_SEED>\n", Shown(rngStreamSeed));
    }
    WriteToFile(out, "</SEEDS>\n");
    WriteToFile(out, "<PARALLEL>\n");
    WriteToFile(out, "<NUM_SEGMENTS>%d</NUM_SEGMENTS>\n", numSegments);
    WriteToFile(out, "<NUM_THREADS>%d</NUM_THREADS>\n", numThreads > 0 ? numThreads : 1);
    WriteToFile(out, "<MULTI_THREADED>%s</MULTI_THREADED>\n", BoolText(multiThreaded));
    WriteToFile(out, "<AUTO_SEGMENTS>%s</AUTO_SEGMENTS>\n", BoolText(autoSegments));
    WriteToFile(out, "</PARALLEL>\n");
    WriteToFile(out, "<DATAFILES>\n");
    WriteToFile(out, "<INPUT_FILE>%s</INPUT_FILE>\n", Shown(inputFile));
    WriteToFile(out, "<INITIATION>%s</INITIATION>\n", Shown(initPath));
    WriteToFile(out, "<CESSATION>%s</CESSATION>\n", Shown(cessPath));
    WriteToFile(out, "<MORTALITY>%s</MORTALITY>\n", Shown(mortPath));
    // The closing tag of the enclosing block travels in the same string as its last entry, here
    // and below, so an entry added after it would fall outside the block.
    WriteToFile(out, "<CIG_PER_DAY>%s</CIG_PER_DAY>\n</DATAFILES>\n", Shown(cpdPath));
    WriteToFile(out, "<OUTFILES>\n<OUTPUT>%s</OUTPUT>\n", Shown(outputPath));
    WriteToFile(out, "<ERRORS>%s</ERRORS>\n</OUTFILES>\n", Shown(errorPath));
    WriteToFile(out, "<OPTIONS>\n<CESSATION_YR>%s</CESSATION_YR>\n", Shown(cessationYear));
    WriteToFile(out, "</OPTIONS>\n</RUNINFO>\n");
}

void WriteInputTag(FILE* out, const char* race, const char* sex, const char* yob,
                   const char* repeat, bool withhold) {
    WithCallPath("WriteInputTag(FILE*,char*...)", [&] {
        // Tested inside the lambda, so that the error carries this function's call path, and ahead
        // of `withhold`.
        if (out == nullptr) {
            throw SimException("ERROR", "Output stream is not initialized.\n", GENERAL_ERROR);
        }
        if (withhold) return;
        WriteToFile(out, "<INPUTS>\n");
        int raceCode = IntegerOf(race);
        // Code 0, which null or non-numeric text also yields, is written as its label on one line;
        // "2" is written as a number on a line of its own.
        if (raceCode != 0) {
            WriteToFile(out, "<RACE>\n%d\n</RACE>\n", raceCode);
        } else {
            WriteToFile(out, "<RACE>%s</RACE>\n", sRACE_LABELS[0]);
        }
        int sexCode = IntegerOf(sex);
        // This test also keeps the index within the two labels used: "1" prints label 1, "2" goes
        // out as a number.
        if (sexCode == 0 || sexCode == 1) {
            WriteToFile(out, "<SEX>%s</SEX>\n", sSEX_LABELS[sexCode]);
        } else {
            WriteToFile(out, "<SEX>\n%d\n</SEX>\n", sexCode);
        }
        WriteToFile(out, "<YOB>%s</YOB>\n", Shown(yob));
        if (repeat != nullptr && repeat[0] != '\0') {
            WriteToFile(out, "<REPEAT>%s</REPEAT>\n", repeat);
        }
        WriteToFile(out, "</INPUTS>\n");
    });
}

void WriteSimulationOpenTag(FILE* out, bool withhold) {
    if (!withhold) WriteToFile(out, "<SIMULATION>\n");
}

void WriteSimulationCloseTag(FILE* out, bool withhold) {
    // RUN is the inner element, so it has to be closed first.
    if (!withhold) WriteToFile(out, "</RUN>\n</SIMULATION>\n");
}
