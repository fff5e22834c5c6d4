// Checks and runs of the command-line parameters; every problem is reported
// through the caller's error text, never on the console.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "engine/console_print.h"
#include "engine/output_errors.h"
#include "legacy/front_end.h"
#include "legacy/front_end_tables.h"
#include "legacy/text_utils.h"
#include "run/file_clash.h"

namespace {

void ReportEngineError(char* errorText, const SimException& e) {
    // The caller's buffer must hold kErrorTextLimit bytes, which is 1000. The precision of 999
    // cuts a longer engine message so that the terminator still fits.
    std::snprintf(errorText, kErrorTextLimit, "%.*s", 999, e.GetMessage());
}

void ReportUnknownError(char* errorText) {
    std::snprintf(errorText, kErrorTextLimit, "Unknown Error Occurred\n");
}

}  // namespace

// Tries the data folder by opening one of its tables, then leaves the remaining values to the
// other overload. Both return 1 when everything passes, or 0 with errorText filled in.
int ValidateParameters(char* dataDir, char* initSeed, char* cessSeed, char* mortSeed,
                       char* indivSeed, char* inputFile, char* outputFile, char* outputType,
                       char* cessYear, char* errorText) {
    // AssignFilename returns an array that the caller must release, hence the array form of
    // unique_ptr. It stays alive for the message below.
    std::unique_ptr<char[]> initPath(AssignFilename(dataDir, "initiation.csv"));
    FILE* probe = std::fopen(initPath.get(), "r");
    if (probe == nullptr) {
        std::snprintf(errorText, kErrorTextLimit,
                      "Input File %s could not be opened for reading.\n", initPath.get());
        return 0;
    }
    std::fclose(probe);
    return ValidateParameters(initSeed, cessSeed, mortSeed, indivSeed, inputFile, outputFile,
                              outputType, cessYear, errorText);
}

// The checks stop at the first problem, so errorText describes a single one. The files come last
// because testing the output can create it, which should not happen for values that are refused
// anyway.
int ValidateParameters(char* initSeed, char* cessSeed, char* mortSeed, char* indivSeed,
                       char* inputFile, char* outputFile, char* outputType, char* cessYear,
                       char* errorText) {
    struct SeedCheck {
        const char* seed;
        const char* message;
    };
    // Each message receives the seed text and then kMaxSeed, so it must contain %s followed by
    // %ld. The formats are passed through a variable, so a new entry has to keep that order.
    const SeedCheck seeds[] = {
        {initSeed, "Invalid Seed %s for Initiation Probability PRNG.\nValid Range id 0 to %ld.\n"},
        {cessSeed, "Invalid Seed %s for Cessation Probability PRNG.\nValid Range id 0 to %ld.\n"},
        {mortSeed, "Invalid Seed %s for mortality probability PRNG.\nValid Range id 0 to %ld.\n"},
        {indivSeed,
         "Invalid Seed %s for Indivdual's Random Numbers PRNG.\nValid Range id 0 to %ld.\n"},
    };
    for (const SeedCheck& check : seeds) {
        if (!IsPosLongInt(check.seed)) {
            std::snprintf(errorText, kErrorTextLimit, check.message, check.seed, kMaxSeed);
            return 0;
        }
    }

    if (!IsValidImmCessYear(cessYear)) {
        std::snprintf(
            errorText, kErrorTextLimit,
            "Invalid value %s for Immediate Cessation Year. \nValid values are 0, %d-%d.\n",
            cessYear, static_cast<int>(wMIN_IMMEDIATE_CESSATION_YEAR),
            static_cast<int>(wSIM_CUTOFF_YEAR));
        return 0;
    }

    const int type = std::atoi(outputType);
    // Four output types are accepted here, while the interactive dialogue offers three.
    if (!IsPosShortInt(outputType) || type < 1 || type > 4) {
        std::snprintf(errorText, kErrorTextLimit,
                      "Invalid Output Type: %s\nValid values are %d to %d.\n", outputType, 1, 4);
        return 0;
    }

    // Running over the input would destroy it before it is read.
    const std::string clash = FileClash({{"output file", outputFile}}, {{"input file", inputFile}});
    if (!clash.empty()) {
        std::snprintf(errorText, kErrorTextLimit, "%s\n", clash.c_str());
        return 0;
    }
    // An earlier output stays as it is until the run has written a whole one.
    FILE* input = std::fopen(inputFile, "r");
    // Append mode tests for write access without emptying the file. If the name did not exist
    // before, this leaves an empty file there.
    FILE* output = std::fopen(outputFile, "a");
    // The input is judged first, so it is the one reported when both opens fail; the output may be
    // open by then and has to be closed on this path.
    if (input == nullptr) {
        std::snprintf(errorText, kErrorTextLimit,
                      "Input File %s could not be opened for reading.\n", inputFile);
        if (output != nullptr) std::fclose(output);
        return 0;
    }
    std::fclose(input);
    if (output == nullptr) {
        std::snprintf(errorText, kErrorTextLimit,
                      "Output File %s could not be opened for writing.\n", outputFile);
        return 0;
    }
    std::fclose(output);
    return 1;
}

// Converts the texts without checking them, so ValidateParameters should have accepted them first:
// atol would turn "abc" into seed 0. Exceptions end here and become a return value of 0 with
// errorText filled in.
int RunFromParameters(char* dataDir, char* initSeed, char* cessSeed, char* mortSeed,
                      char* indivSeed, char* inputFile, char* outputFile, char* outputType,
                      char* cessYear, char* errorText) {
    try {
        const FrontEndTables tables = TablesIn(dataDir);
        // Declared after `tables`, so the simulator is destroyed before the path strings it was
        // built from.
        std::unique_ptr<Smoking_Simulator> simulator(BuildFrontEndSimulator(
            tables, static_cast<unsigned long>(std::atol(initSeed)),
            static_cast<unsigned long>(std::atol(cessSeed)),
            static_cast<unsigned long>(std::atol(mortSeed)),
            static_cast<unsigned long>(std::atol(indivSeed)),
            static_cast<short>(std::atoi(outputType)), static_cast<short>(std::atoi(cessYear))));
        simulator->RunSimulation(inputFile, outputFile);
        return 1;
    } catch (SimException& e) {
        ReportEngineError(errorText, e);
    } catch (...) {
        ReportUnknownError(errorText);
    }
    return 0;
}

// `count` is the number of persons for each combination and birth year, not in total. With a count
// of 5, two races and two sexes, three combinations remain and each birth year gets 15 persons.
int CreateDataFile(const char* count, const char* outputFile, char* errorText) {
    if (!IsPosLongInt(count)) {
        std::snprintf(errorText, kErrorTextLimit,
                      "Invalid value: %s, supplied for number of simulations to run.\n", count);
        return 0;
    }
    // Declared outside the try block so that the handle can still be closed after an exception has
    // been caught.
    FILE* output = nullptr;
    try {
        const FrontEndTables tables = TablesIn("");
        std::unique_ptr<Smoking_Simulator> simulator(
            BuildFrontEndSimulator(tables, 0, 0, 0, 0, 1, 0));
        // Opened after the simulator has been built: an exception from building it leaves an
        // earlier file of this name untouched.
        output = std::fopen(outputFile, "w");
        if (output == nullptr) {
            std::snprintf(errorText, kErrorTextLimit,
                          "Output File %s could not be opened for writing.\n", outputFile);
            return 0;
        }
        const long persons = std::atol(count);
        const short firstYear = simulator->GetMinYearOfBirth();
        const short lastYear = simulator->GetMaxYearOfBirth();
        // Every combination the engine accepts: codes from 0, without race 1 with sex 1.
        for (short race = 0; race < simulator->gwNumRaces; ++race) {
            for (short sex = 0; sex < simulator->gwNumSexes; ++sex) {
                if (race == 1 && sex == 1) continue;
                // An int counter can step past `lastYear` even if that were 32767, where a short
                // would not hold the next value.
                for (int year = firstYear; year <= lastYear; ++year) {
                    for (long i = 0; i < persons; ++i) {
                        simulator->RunSimulationSingle(race, sex, static_cast<short>(year), output);
                    }
                    // Tested once for each birth year, so a refused write stops the loops after at
                    // most `persons` more simulations.
                    ThrowIfNotWritten(platform::WriteError(output), outputFile);
                    PrintMessageFormatted("%d %d %d\n", race, sex, year);
                }
            }
        }
        // `output` is cleared before the close, so that an exception from a failed close does not
        // make the cleanup below close the same handle again.
        FILE* written = output;
        output = nullptr;
        ThrowIfNotWritten(platform::CloseFile(written), outputFile);
        return 1;
    } catch (SimException& e) {
        ReportEngineError(errorText, e);
    } catch (...) {
        ReportUnknownError(errorText);
    }
    // Still set only when an exception came between opening the file and handing it over for
    // closing.
    if (output != nullptr) std::fclose(output);
    return 0;
}

// The cutoff can only go down: at 2016, "2000" lowers it to 2000 and "2050" leaves it alone. The
// return value is the converted year in both cases, not the cutoff in force. The new cutoff also
// applies to the year checks of the dialogue and of ValidateParameters.
int ModifyCutoffYear(char* year) {
    const short value = static_cast<short>(std::atoi(year));
    if (value < wSIM_CUTOFF_YEAR) wSIM_CUTOFF_YEAR = value;
    return value;
}
