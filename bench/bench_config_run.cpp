// Configuration-file run of one million repeated persons on one and on two worker
// threads with the same segments: persons per second and output bytes per second.
// Uses the default tables when present, the random test fixture otherwise.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

#include "legacy/run_web_version.h"
#include "platform/console.h"

namespace {

constexpr long kPersons = 1000000;
constexpr int kSegments = 20;

std::string TablesFolder() {
    const std::string defaults = std::string(VELMORA_SOURCE_DIR) + "/inst/extdata/2018";
    if (std::filesystem::exists(defaults + "/smok/initiation.csv")) return defaults;
    return std::string(VELMORA_SOURCE_DIR) + "/tests/fixtures/legacy_random";
}

void QuietWrite(platform::Stream, const char*, std::size_t) {}
void QuietFlush(platform::Stream) {}
void QuietWarn(const char*) {}

void BM_ConfigRun(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const std::string tables = TablesFolder();
    std::string pattern = (std::filesystem::temp_directory_path() / "vlm_bench_XXXXXX").string();
    const std::string dir = mkdtemp(&pattern[0]);
    const std::string config = dir + "/run.cfg";
    const std::string output = dir + "/out.txt";
    std::ofstream(config) << "INIT_PROB=" << tables << "/smok/initiation.csv\nCESS_PROB=" << tables
                          << "/smok/cessation.csv\nMORTALITY_PROB=" << tables
                          << "/mort/acm.csv\nCPD_DATA=" << tables
                          << "/smok/cpd.csv\nOUTPUTFILE=" << output << "\nERRORFILE=" << dir
                          << "/err.txt\nRACE=0\nSEX=0\n"
                          << "YOB=1950\nREPEAT=" << kPersons << "\nNUM_SEGMENTS=" << kSegments
                          << "\nNUM_THREADS=" << threads << "\n";
    platform::InstallHooks({&QuietWrite, &QuietFlush, &QuietWarn, false});
    double bytes = 0;
    for (auto _ : state) {
        if (RunWebVersion(config.c_str()) != 0) state.SkipWithError("the run failed");
        state.PauseTiming();
        bytes += static_cast<double>(std::filesystem::file_size(output));
        std::filesystem::remove(output);
        state.ResumeTiming();
    }
    platform::ResetHooks();
    std::filesystem::remove_all(dir);
    state.counters["persons_per_s"] =
        benchmark::Counter(static_cast<double>(kPersons) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["output_bytes_per_s"] = benchmark::Counter(bytes, benchmark::Counter::kIsRate);
    state.SetLabel(tables.substr(tables.rfind('/') + 1));
}

BENCHMARK(BM_ConfigRun)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
