// The population run: one person per data frame row, split into consecutive
// segments that run one after another on R's thread, into a result data frame
// or into an output file.
#include <Rcpp.h>
#include <R_ext/Print.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/hardware.h"
#include "rinterface/cpd_text_column.h"
#include "rinterface/person_columns.h"
#include "rinterface/r_run.h"
#include "rinterface/run_data.h"
#include "rinterface/shared_tables.h"
#include "rinterface/vlm_interface.h"
#include "run/history_columns.h"

namespace {

void PrintInfo(const std::string& text) {
    Rprintf("%s", text.c_str());
    R_FlushConsole();
}

[[noreturn]] void RefuseMersenneTwisterThreads() {
    Rcpp::stop(
        "MersenneTwister RNG requires single-threaded execution (num_threads = 1). Use "
        "RngStream for multi-threading.");
}

}  // namespace

TablePaths VLMInterface::runTablePaths() const {
    const std::string folder = input_data_folder + "/";
    return TablePaths{folder + initiation_filename, folder + cessation_filename,
                      folder + mortality_filename, folder + cpd_filename};
}

int VLMInterface::settleSegmentCount(int persons) const {
    const bool mersenneTwister = rng_strategy == kMersenneTwisterStrategy;
    if (number_of_segments != -1) {
        if (mersenneTwister && number_of_segments > 1) {
            Rcpp::stop(
                "MersenneTwister RNG cannot maintain IID properties with multiple segments. "
                "MersenneTwister is restricted to 1 segment. Use RngStream for multiple "
                "segments.");
        }
        if (mersenneTwister && num_threads != 1) RefuseMersenneTwisterThreads();
        return number_of_segments;
    }
    if (rng_strategy != kRngStreamStrategy) {
        if (mersenneTwister && num_threads != 1) RefuseMersenneTwisterThreads();
        return 1;
    }
    if (num_threads == 1) return 1;
    const int cores = std::max(1, num_threads == -1 ? platform::HardwareThreads() : num_threads);
    const int segments = static_cast<int>(CoreBoundSegmentCount(persons, cores));
    const std::string count = std::to_string(segments);
    PrintInfo("  [INFO] Auto-calculated number_of_segments=" + count +
              " (cores=" + std::to_string(cores) + ", repeat=" + std::to_string(persons) + ")\n");
    PrintInfo("  [INFO] For exact reproduction, set: vlm$number_of_segments <- " + count + "\n");
    return segments;
}

Rcpp::RObject VLMInterface::runPopulation(Rcpp::DataFrame df, bool attach_run_info,
                                          const Rcpp::List& config) {
    // A fixed-cohort hand-over is consumed even when its data frame is refused.
    const bool fixed = pendingFixedCohort;
    pendingFixedCohort = false;
    if (!fixed) pendingTables.reset();  // left by a hand-over that never ran
    isValidDataFrame(df);
    if (!fixed) lastRunFixedCohort = false;
    const int persons = df.nrows();

    const bool toFile = !output_file.empty();
    if (num_threads != 1) {
        if (toFile) {
            Rcpp::stop(
                "On Windows, output_file (disk output) cannot be used with multi-threaded "
                "execution (num_threads other than 1). Use runSimFromDataFrame without "
                "output_file for an in-memory DataFrame, or set num_threads = 1 if you must "
                "write a file.");
        }
        PrintInfo(
            "[INFO] Windows: running simulation segments sequentially (parallel std::async "
            "workers disabled for DLL stability).\n");
    }
    const int segments = settleSegmentCount(persons);
    // The record describes a run that completed: none until this one has.
    lastRunCompleted = false;
    lastRunSegments = -1;

    // R allocations come before the tables are held, so that an R allocation
    // error (which jumps over C++ frames) cannot strand them.
    std::unique_ptr<CpdTextColumn> texts;
    std::unique_ptr<SimulatedAges> ages;
    if (!toFile) {
        ages = std::make_unique<SimulatedAges>(persons);
        if (cpd_format != CpdFormat::None) texts = std::make_unique<CpdTextColumn>(persons);
    }
    const PersonColumns columns = ReadPersonColumns(df);
    // A fixed-cohort hand-over brings the tables its request was checked against.
    SharedTables tables =
        pendingTables ? std::move(pendingTables) : LoadSharedTables(runTablePaths());
    if (tables->giCPDRowsSkipped > 0) {
        PrintInfo("[INFO] CPD file: " + std::to_string(tables->giCPDRowsLoaded) + " rows loaded, " +
                  std::to_string(tables->giCPDRowsSkipped) +
                  " rows skipped (cohort labels not matching initiation cohorts).\n");
    }
    // No code outside the tables may reach a table index: every person is
    // checked before the first segment runs.
    CheckPersonsAgainstTables(*tables, columns);
    {
        // The tables are given up before R makes the result.
        const RunInputs inputs = runInputs(std::move(tables), columns);
        if (!toFile) {
            // Segments one after another on R's thread, each on the substreams of
            // its offset over its size.
            HistoryColumnsSink sink(AgeColumnsOf(*ages), cpd_format, texts.get());
            RunFromR(RunPlan(persons, segments, SubstreamRule::OffsetOverCount), inputs, sink, 1);
        } else {
            PrintInfo("[INFO] Writing results to file: " + output_file + "\n");
            writeOutputFile(inputs, persons, segments);
        }
    }

    Rcpp::DataFrame result;
    if (!toFile) {
        result = inMemoryResult(columns, *ages, texts.get());
    } else {
        PrintInfo("[INFO] Results written to: " + output_file + "\n");
        result = Rcpp::DataFrame::create(
            Rcpp::Named("rows") = persons,
            Rcpp::Named("info") = "Results written to file: " + output_file);
    }
    lastRunCompleted = true;
    lastRunSegments = segments;
    lastRunFixedCohort = fixed;
    return finalizeSimOutput(result, attach_run_info, config);
}

RunInputs VLMInterface::runInputs(SharedTables tables, const PersonColumns& columns) const {
    RunInputs inputs;
    inputs.tables = std::move(tables);
    inputs.seeds = runSeeds();
    inputs.persons = RowsOf(columns);
    inputs.cessationYear = static_cast<short>(immediate_cessation_year);
    return inputs;
}
