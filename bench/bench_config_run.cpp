// Configuration-file run of one million repeated persons on one and on two worker
// threads with the same segments: persons per second and output bytes per second.
// Also a plan of far more segments than persons (3000 persons in 32767 segments on
// two threads), whose set-up once grew with the square of the segment count, with
// the process's peak resident memory after it.
// Uses the default tables when present, the random test fixture otherwise.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <sys/resource.h>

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

// Runs REPEAT persons in NUM_SEGMENTS segments on NUM_THREADS threads, as given
// by the benchmark's three arguments.
void BM_ConfigRun(benchmark::State& state) {
    const long persons = static_cast<long>(state.range(0));
    const long segments = static_cast<long>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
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
                          << "YOB=1950\nREPEAT=" << persons << "\nNUM_SEGMENTS=" << segments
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
        benchmark::Counter(static_cast<double>(persons) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["output_bytes_per_s"] = benchmark::Counter(bytes, benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.SetLabel(tables.substr(tables.rfind('/') + 1));
}

BENCHMARK(BM_ConfigRun)
    ->ArgNames({"persons", "segments", "threads"})
    ->Args({kPersons, kSegments, 1})
    ->Args({kPersons, kSegments, 2})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_ConfigRun)
    ->ArgNames({"persons", "segments", "threads"})
    ->Args({3000, 32767, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
