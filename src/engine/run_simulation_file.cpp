// The file-driven run: simulates the persons listed in a text file, one
// "race;sex;year of birth" line each, and writes them in the output format.
#include <climits>
#include <cstdio>
#include <memory>

#include "engine/output_errors.h"
#include "engine/smoking_simulator.h"
#include "engine/table_file.h"
#include "platform/console.h"
#include "platform/file_errors.h"
#include "platform/file_handle.h"
#include "platform/run_files.h"

namespace {

constexpr int kPersonLineBuffer = 100;

// atoi semantics, saturated to the 16-bit range so that a huge code stays invalid
// instead of wrapping into a valid one.
short ToShort(const char* text) {
    long value = table_io::ToLong(text);
    if (value > SHRT_MAX) return SHRT_MAX;
    if (value < SHRT_MIN) return SHRT_MIN;
    return static_cast<short>(value);
}

void RunPersons(Smoking_Simulator& sim, const char* inputPath, const char* outputPath) {
    const char* openInputMessage =
        "Problem opening input file. Please verify file exists and is not in use by another "
        "program.\n";
    if (inputPath == nullptr) throw SimException("ERROR", openInputMessage, GENERAL_ERROR);
    table_io::TableFile input(inputPath, false, kPersonLineBuffer);
    if (!input.IsOpen()) {
        platform::Printf(platform::Stream::Out, "%s", inputPath);
        throw SimException("ERROR", openInputMessage, GENERAL_ERROR);
    }
    // The output is written beside its place and put there at the end, so that
    // an earlier output stays whole when this one cannot be written.
    platform::RunFiles files;
    platform::FilePtr output;
    if (outputPath != nullptr) {
        if (files.Prepare(outputPath) == 0) output.reset(files.OpenOutput("w"));
        if (!output) {
            throw SimException("ERROR",
                               "Problem opening output file. Please verify file exists and is "
                               "not in use by another program.\n",
                               GENERAL_ERROR);
        }
    }
    try {
        // Blank lines are passed over; a line with fewer than three fields, or
        // longer than the buffer, ends the run with an error naming the line.
        while (input.ReadNonBlankLine()) {
            table_io::RowFields fields(input, 3, ';');
            short race = ToShort(fields.Next());
            short sex = ToShort(fields.Next());
            short yearOfBirth = ToShort(fields.Next());
            sim.RunSimulationSingle(race, sex, yearOfBirth, output.get());
            ThrowIfNotWritten(platform::WriteError(output.get()), outputPath);
        }
    } catch (const SimException&) {
        // The persons written before an invalid one stay in the output; one
        // that was not written whole is dropped.
        if (output && platform::CloseFile(output.release()) == 0) files.CommitOutput();
        throw;
    }
    if (output) {
        int error = platform::CloseFile(output.release());
        if (error == 0) error = files.CommitOutput();
        ThrowIfNotWritten(error, outputPath);
    }
}

}  // namespace

void Smoking_Simulator::RunSimulation(const char* inputPath, const char* outputPath) {
    WithCallPath("RunSimulation(char*, char*, bool)",
                 [&] { RunPersons(*this, inputPath, outputPath); });
}
