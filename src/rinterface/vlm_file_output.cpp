// File output of population runs: every segment writes its data lines to a
// temporary file beside the output file, and the assembly copies them, in
// segment order, into the run-information and simulation tags.
#include <Rcpp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/segment_files.h"
#include "engine/xml_envelope.h"
#include "platform/file_errors.h"
#include "platform/file_handle.h"
#include "platform/run_files.h"
#include "rinterface/r_run.h"
#include "rinterface/run_data.h"
#include "rinterface/vlm_interface.h"
#include "rng/rng_stream_rng.h"
#include "run/file_clash.h"
#include "run/segment_file_output.h"

namespace {

constexpr std::size_t kCopyBlockBytes = 65536;

[[noreturn]] void RefuseTemporaryFile(const std::string& path) {
    throw std::runtime_error("Could not open temp file for writing: " + path);
}

// Each temporary file has a 4 MiB buffer of its own.
const SegmentFileSettings kTemporaryFiles{"wb", 4194304, false, &RefuseTemporaryFile};

[[noreturn]] void RefuseOutputFile(const std::string& path) {
    Rcpp::stop("Could not open output file for writing: " + path);
}

std::string SeedText(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

}  // namespace

// The run's files live in a folder of its own beside the output (no other run
// opens them), found out before any person is simulated; the output is written
// there and takes its place once complete. Whatever stops the run removes the
// folder with everything in it, and an earlier output stays as it was.
void VLMInterface::writeOutputFile(const RunInputs& inputs, int persons, int segments) const {
    const TablePaths tables = runTablePaths();
    const std::string clash =
        FileClash({{"output file", output_file}}, {{"initiation table", tables.initiation},
                                                   {"cessation table", tables.cessation},
                                                   {"mortality table", tables.mortality},
                                                   {"cigarettes-per-day table", tables.cpd}});
    if (!clash.empty()) Rcpp::stop(clash);
    platform::RunFiles files;
    if (files.Prepare(output_file) != 0) RefuseOutputFile(output_file);
    SegmentFilesSink sink(files.Folder(), kTemporaryFiles);
    RunFromR(RunPlan(persons, segments, SubstreamRule::SegmentNumber), inputs, sink, 1);
    std::vector<std::string> segmentFiles;
    segmentFiles.reserve(static_cast<std::size_t>(segments));
    for (int k = 0; k < segments; ++k) segmentFiles.push_back(SegmentFilePath(files.Folder(), k));
    const Person first = persons > 0 ? inputs.persons.At(0) : Person{0, 0, 0};
    assembleSegmentFiles(segmentFiles, output_file, files, persons, first.race, first.sex,
                         first.yearOfBirth, segments, false, number_of_segments == -1);
}

void VLMInterface::assembleSegmentFiles(const std::vector<std::string>& segmentFiles,
                                        const std::string& outputPath, platform::RunFiles& files,
                                        int persons, int race, int sex, int yearOfBirth,
                                        int segments, bool multiThreaded, bool autoSegments) const {
    platform::FilePtr out(files.OpenOutput("wb"));
    if (!out) RefuseOutputFile(outputPath);

    const TablePaths paths = runTablePaths();
    const std::string rngStreamText =
        rng_strategy == kRngStreamStrategy
            ? RngStreamToString(rngstream_seed.data(),
                                static_cast<int>(std::min<std::size_t>(rngstream_seed.size(), 6)))
            : std::string();
    std::string mtTexts[4];
    if (mt_seeds.size() >= 4) {
        for (int i = 0; i < 4; ++i) mtTexts[i] = SeedText(mt_seeds[i]);
    }
    const std::string cessationYear = std::to_string(immediate_cessation_year);
    WriteRunInfoTag(out.get(), VLM_CORE_VERSION, mtTexts[0].c_str(), mtTexts[1].c_str(),
                    mtTexts[2].c_str(), mtTexts[3].c_str(), cessationYear.c_str(),
                    paths.initiation.c_str(), paths.cessation.c_str(), paths.mortality.c_str(),
                    paths.cpd.c_str(), outputPath.c_str(), "", rng_strategy.c_str(),
                    rngStreamText.c_str(), "R wrapper", segments, num_threads, multiThreaded,
                    autoSegments);
    WriteSimulationOpenTag(out.get(), false);
    WriteInputTag(out.get(), std::to_string(race).c_str(), std::to_string(sex).c_str(),
                  std::to_string(yearOfBirth).c_str(), std::to_string(persons).c_str(), false);
    std::fputs("<RUN>\n", out.get());

    // A segment file that cannot be opened fails the run with an error naming it.
    AppendSegmentFiles(out.get(), segmentFiles, kCopyBlockBytes);
    WriteSimulationCloseTag(out.get(), false);
    int error = platform::CloseFile(out.release());
    if (error == 0) error = files.CommitOutput();
    if (error != 0) {
        Rcpp::stop("Could not write output file: " + outputPath + ": " +
                   platform::ErrorText(error));
    }
}
