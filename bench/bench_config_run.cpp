// Configuration-file run of one million repeated persons on one and on two worker
// threads with the same segments: persons per second and output bytes per second,
// and the speed-up of two threads over one, beside the speed-ups the machine gives
// to an arithmetic loop and to two independent one-thread runs at once.
// Also a plan of far more segments than persons (3000 persons in 32767 segments on
// two threads), whose set-up once grew with the square of the segment count, with
// the process's peak resident memory after it.
// Uses the default tables when present, the random test fixture otherwise.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::string NewTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vlm_bench_XXXXXX").string();
    return mkdtemp(&pattern[0]);
}

// A configuration file in `dir` for REPEAT persons in NUM_SEGMENTS segments on
// NUM_THREADS threads, writing `output`.
std::string WriteConfig(const std::string& dir, const std::string& name, const std::string& output,
                        long persons, long segments, int threads) {
    const std::string tables = TablesFolder();
    const std::string config = dir + "/" + name;
    std::ofstream(config) << "INIT_PROB=" << tables << "/smok/initiation.csv\nCESS_PROB=" << tables
                          << "/smok/cessation.csv\nMORTALITY_PROB=" << tables
                          << "/mort/acm.csv\nCPD_DATA=" << tables
                          << "/smok/cpd.csv\nOUTPUTFILE=" << output << "\nERRORFILE=" << output
                          << ".err\nRACE=0\nSEX=0\n"
                          << "YOB=1950\nREPEAT=" << persons << "\nNUM_SEGMENTS=" << segments
                          << "\nNUM_THREADS=" << threads << "\n";
    return config;
}

// Runs REPEAT persons in NUM_SEGMENTS segments on NUM_THREADS threads, as given
// by the benchmark's three arguments.
void BM_ConfigRun(benchmark::State& state) {
    const long persons = static_cast<long>(state.range(0));
    const long segments = static_cast<long>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    const std::string tables = TablesFolder();
    const std::string dir = NewTempFolder();
    const std::string output = dir + "/out.txt";
    const std::string config = WriteConfig(dir, "run.cfg", output, persons, segments, threads);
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

// The results from the run information's closing tag on (the tags before it
// name the thread count).
std::string ResultsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t start = text.find("<RUN>");
    return start == std::string::npos ? std::string() : text.substr(start);
}

// Seconds of one configuration run.
double TimedRun(const std::string& config) {
    const auto start = std::chrono::steady_clock::now();
    const int status = RunWebVersion(config.c_str());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return status == 0 ? elapsed.count() : -1.0;
}

// Seconds for one thread, or two at once, each running the same arithmetic loop,
// which touches no memory: twice the time of one against the time of two is the
// speed-up the machine's cores give to work that shares nothing, the ceiling for
// any two-thread run.
double SpinSeconds(bool twoThreads) {
    auto spin = [] {
        std::uint64_t x = 88172645463325252ULL;
        std::uint64_t sum = 0;
        for (long i = 0; i < 200000000L; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            sum += x;
        }
        benchmark::DoNotOptimize(sum);
    };
    const auto start = std::chrono::steady_clock::now();
    std::thread other;
    if (twoThreads) other = std::thread(spin);
    spin();
    if (twoThreads) other.join();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// The summed speeds (runs per second) of two one-thread runs started at once in
// two processes, each in a folder of its own so that their temporary files do not
// meet: what two cores of this machine give this very work when nothing is shared,
// serial parts included. Negative when a run failed.
double IndependentRunsRate(const std::string& firstConfig, const std::string& secondConfig) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string* config : {&firstConfig, &secondConfig}) {
        const pid_t child = fork();
        if (child < 0) return -1.0;
        if (child == 0) _exit(RunWebVersion(config->c_str()) == 0 ? 0 : 1);
    }
    double rate = 0;
    for (int finished = 0; finished < 2; ++finished) {
        int status = 0;
        if (wait(&status) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        rate += 1.0 / elapsed.count();
    }
    return rate;
}

// The speed-up of two threads over one on the same segments: one-thread and
// two-thread runs in turn, the fastest of each, with the load averages of the
// machine (two threads can only show their speed-up on two idle cores) and two
// ceilings measured between the runs: the machine's two-thread speed-up on the
// arithmetic loop, and the fastest one-thread run times the best summed speed of
// two independent one-thread runs. The second is the honest one: a loop that
// touches no memory still scales when a neighbour on the host slows this work on
// one of the cores.
// The results of both runs must be the same bytes.
void BM_TwoThreadSpeedup(benchmark::State& state) {
    const std::string dir = NewTempFolder();
    const std::string one = WriteConfig(dir, "one.cfg", dir + "/one.txt", kPersons, kSegments, 1);
    const std::string two = WriteConfig(dir, "two.cfg", dir + "/two.txt", kPersons, kSegments, 2);
    std::filesystem::create_directory(dir + "/apart");
    const std::string apart =
        WriteConfig(dir, "apart.cfg", dir + "/apart/one.txt", kPersons, kSegments, 1);
    platform::InstallHooks({&QuietWrite, &QuietFlush, &QuietWarn, false});
    double best[2] = {1e300, 1e300};
    double spinBest[2] = {1e300, 1e300};
    double independentRate = 0;
    double loadBefore[3] = {0, 0, 0};
    getloadavg(loadBefore, 3);
    bool same = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 3; ++turn) {
            const double t1 = TimedRun(one);
            const double t2 = TimedRun(two);
            if (t1 < 0 || t2 < 0) state.SkipWithError("the run failed");
            best[0] = std::min(best[0], t1);
            best[1] = std::min(best[1], t2);
            same = same && ResultsOf(dir + "/one.txt") == ResultsOf(dir + "/two.txt");
            spinBest[0] = std::min(spinBest[0], SpinSeconds(false));
            spinBest[1] = std::min(spinBest[1], SpinSeconds(true));
            const double rate = IndependentRunsRate(one, apart);
            if (rate < 0) state.SkipWithError("an independent run failed");
            independentRate = std::max(independentRate, rate);
        }
    }
    double loadAfter[3] = {0, 0, 0};
    getloadavg(loadAfter, 3);
    platform::ResetHooks();
    std::filesystem::remove_all(dir);
    if (!same) state.SkipWithError("one and two threads wrote different results");
    state.counters["one_thread_s"] = best[0];
    state.counters["two_threads_s"] = best[1];
    state.counters["speedup"] = best[0] / best[1];
    state.counters["machine_speedup"] = 2.0 * spinBest[0] / spinBest[1];
    state.counters["independent_runs_speedup"] = best[0] * independentRate;
    state.counters["load1_before"] = loadBefore[0];
    state.counters["load1_after"] = loadAfter[0];
}
BENCHMARK(BM_TwoThreadSpeedup)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_ConfigRun)
    ->ArgNames({"persons", "segments", "threads"})
    ->Args({3000, 32767, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
