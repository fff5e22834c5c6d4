// Loading tables of realistic size: 2 sexes, ages 0-99, 200 single-year birth
// cohorts, a CPD file of 40,000 rows and a mortality file of 40,000 rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

#include "engine/smoking_simulator.h"

namespace {

// Times how CSV tables on disk become a simulator's in-memory data. The generated tables are
// written once into a temporary folder, on the first call to Tables(), and both benchmarks in the
// unnamed namespace read those same files. One of them builds and releases a whole shared record
// per iteration, while the other times just the CPD and mortality loaders on a prepared simulator.
// The last benchmark builds the same kind of record from the tables in the source tree, and is
// skipped when they are absent.
constexpr int kSexes = 2;
constexpr int kAges = 100;
constexpr int kFirstYear = 1900;
constexpr int kYears = 200;

// Deterministic probabilities with six decimals, like the shipped tables.
class Values {
  public:
    // Steps a linear congruential generator whose state wraps modulo 2^64, then keeps the top 20
    // bits. Dividing by 2^20 gives a value from 0 up to but not including 1, in steps of about
    // 0.00000095.
    double Next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 44) / static_cast<double>(1ULL << 20);
    }

  private:
    unsigned long long state_ = 42;
};

// Writes one row per sex and age and one column per birth year, 1900 to 2099, so 200 rows of 200
// values.
void WriteProbabilityTable(const std::string& path, Values& values) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "SEX,AGE");
    for (int y = 0; y < kYears; ++y) std::fprintf(f, ",%d", kFirstYear + y);
    std::fprintf(f, "\n");
    for (int sex = 0; sex < kSexes; ++sex) {
        for (int age = 0; age < kAges; ++age) {
            std::fprintf(f, "%d,%d", sex, age);
            for (int y = 0; y < kYears; ++y) std::fprintf(f, ",%.6f", values.Next() * 0.1);
            std::fprintf(f, "\n");
        }
    }
    std::fclose(f);
}

// Each birth year is a cohort of its own, so the start and end columns are equal. Dividing by 6
// keeps the six categories of a row below a total of 1 before rounding.
void WriteCPDTable(const std::string& path, Values& values) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "SEX,START_YOB,END_YOB,AGE,CAT1,CAT2,CAT3,CAT4,CAT5,CAT6\n");
    for (int sex = 0; sex < kSexes; ++sex) {
        for (int y = 0; y < kYears; ++y) {
            for (int age = 0; age < kAges; ++age) {
                std::fprintf(f, "%d,%d,%d,%d", sex, kFirstYear + y, kFirstYear + y, age);
                for (int k = 0; k < 6; ++k) std::fprintf(f, ",%.6f", values.Next() / 6);
                std::fprintf(f, "\n");
            }
        }
    }
    std::fclose(f);
}

void WriteMortalityTable(const std::string& path, Values& values) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "SEX,YOB,AGE,NEVER,CURRENT,FORMER,V3,V4,V5\n");
    for (int sex = 0; sex < kSexes; ++sex) {
        for (int y = 0; y < kYears; ++y) {
            for (int age = 0; age < kAges; ++age) {
                std::fprintf(f, "%d,%d,%d", sex, kFirstYear + y, age);
                for (int v = 0; v < 6; ++v) std::fprintf(f, ",%.6f", values.Next() * 0.05);
                std::fprintf(f, "\n");
            }
        }
    }
    std::fclose(f);
}

// The generated tables, removed when the program ends.
struct GeneratedTables {
    GeneratedTables() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmora_bench_loaders_XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this
        // call.
        if (mkdtemp(&pattern[0]) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = pattern;
        init = (folder / "initiation.csv").string();
        cess = (folder / "cessation.csv").string();
        cpd = (folder / "cpd.csv").string();
        mort = (folder / "acm.csv").string();
        // One generator runs through all four files, so changing the order or size of a write
        // changes the values in every later file.
        Values values;
        WriteProbabilityTable(init, values);
        WriteProbabilityTable(cess, values);
        WriteCPDTable(cpd, values);
        WriteMortalityTable(mort, values);
    }
    ~GeneratedTables() {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor, which would terminate the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::string init, cess, cpd, mort;
};

const GeneratedTables& Tables() {
    static const GeneratedTables tables;
    return tables;
}

void BM_CreateSharedData(benchmark::State& state) {
    const GeneratedTables& t = Tables();
    for (auto _ : state) {
        // The mortality path comes before the CPD path, unlike the order of the fields in
        // GeneratedTables. All four are plain strings, so a swap would still compile.
        VovazarEvizudadeSharedData* data = Smoking_Simulator::CreateSharedData(
            t.init.c_str(), t.cess.c_str(), t.mort.c_str(), t.cpd.c_str());
        benchmark::DoNotOptimize(data->gdMortProbs);
        data->release();
    }
}
BENCHMARK(BM_CreateSharedData)->Unit(benchmark::kMillisecond);

// The two 40,000-row files on their own.
void BM_LoadCPDAndMortality(benchmark::State& state) {
    const GeneratedTables& t = Tables();
    // This one record serves every iteration's simulator and is released only after the loop.
    VovazarEvizudadeSharedData* data = Smoking_Simulator::CreateSharedData(
        t.init.c_str(), t.cess.c_str(), t.mort.c_str(), t.cpd.c_str());
    for (auto _ : state) {
        // Building the simulator, resetting it and loading the initiation table stay off the
        // clock.
        state.PauseTiming();
        Smoking_Simulator sim(data, 1, 0);
        sim.Free();
        sim.Init();
        sim.LoadProbabilityData(t.init.c_str(), INITIATION_DATA);
        state.ResumeTiming();
        sim.LoadCPDFile(t.cpd.c_str());
        sim.LoadMortalityFile(t.mort.c_str());
    }
    data->release();
}
BENCHMARK(BM_LoadCPDAndMortality)->Unit(benchmark::kMillisecond);

}  // namespace

// The package's own default tables, as every R run with the default settings
// loads them.
void BM_CreateSharedDataDefaultTables(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::path(VELMORA_SOURCE_DIR) / "inst" / "extdata" / "2018";
    const std::string init = (folder / "smok" / "initiation.csv").string();
    const std::string cess = (folder / "smok" / "cessation.csv").string();
    const std::string cpd = (folder / "smok" / "cpd.csv").string();
    const std::string mort = (folder / "mort" / "acm.csv").string();
    // Checked before the loop, so a missing table is reported as a skip.
    if (!std::filesystem::exists(init)) {
        state.SkipWithError("the default tables are not in the source tree");
        return;
    }
    for (auto _ : state) {
        VovazarEvizudadeSharedData* data = Smoking_Simulator::CreateSharedData(
            init.c_str(), cess.c_str(), mort.c_str(), cpd.c_str());
        benchmark::DoNotOptimize(data->gdMortProbs);
        data->release();
    }
}
BENCHMARK(BM_CreateSharedDataDefaultTables)->Unit(benchmark::kMillisecond);
