// Cost per simulated person on realistic tables (one iteration = one person, so
// the time column is nanoseconds per person), the uniforms a person draws, and
// a check that the person loop allocates nothing: this program replaces the
// global operator new with a counting one, and the allocations made during the
// timed loop (after a warm-up) are reported and must be 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "../tests/cpp/scripted_rng.h"
#include "engine/smoking_simulator.h"
#include "realistic_tables.h"
#include "rng/buffered_rng_stream_rng.h"
#include "rng/rng_stream_rng.h"

namespace {

std::atomic<long> gAllocations{0};

void* CountedAllocation(std::size_t size, std::size_t alignment) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* p = alignment <= alignof(std::max_align_t)
                  ? std::malloc(size)
                  : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return CountedAllocation(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) {
    return CountedAllocation(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr std::uint64_t kBlockSize = 10000;  // what the segment runs use
constexpr int kWarmUpPersons = 2000;
constexpr int kCountedPersons = 50000;

struct Person {
    short race, sex, yob;
};

// Who is simulated: races, sexes and birth years spread over the tables (race
// 1 with sex 1 has no data and is left out, as the drivers do), or one person
// over and over, as a fixed-cohort run does (its table rows stay in cache).
enum class Mix { kSpread, kOneCohort };

const std::vector<Person>& Persons(Mix mix) {
    static const std::vector<Person> spread = [] {
        std::vector<Person> list(1 << 14);
        std::mt19937 gen(1234);
        const Person codes[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
        for (Person& p : list) {
            p = codes[gen() % 3];
            p.yob = static_cast<short>(
                bench_tables::kFirstCohort +
                gen() % (bench_tables::kLastCohort - bench_tables::kFirstCohort + 1));
        }
        return list;
    }();
    static const std::vector<Person> oneCohort(1, Person{0, 0, 1960});
    return mix == Mix::kSpread ? spread : oneCohort;
}

RngStreamRNG* DefaultRngStream() {
    auto* rng = new RngStreamRNG();
    rng->initialize();
    return rng;
}

// A near-free generator (xorshift64*) on all four streams: isolates the
// engine's own cost per person from the cost of the MRG32k3a arithmetic.
class XorShiftRNG final : public RNG_Strategy {
  public:
    void initialize() override {}
    double getInitiationRand() override { return Next(); }
    double getCessationRand() override { return Next(); }
    double getMortalityRand() override { return Next(); }
    double getIndividualRand() override { return Next(); }
    void resetStrategy() override {}
    void writeRNGState() override {}
    void incrementSubstreams() override {}
    std::vector<double> getRNGStateFingerprint() override { return {}; }

  private:
    double Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<double>((state_ * 2685821657736338717ull) >> 11) * 0x1.0p-53;
    }
    std::uint64_t state_ = 88172645463325252ull;
};

RNG_Strategy* Buffered() { return new BufferedRngStreamRNG(DefaultRngStream(), kBlockSize, true); }
RNG_Strategy* Unbuffered() { return DefaultRngStream(); }
RNG_Strategy* EngineOnly() { return new XorShiftRNG(); }

// A simulator on its own copy of the tables (it holds the only reference).
struct Setup {
    Setup(RNG_Strategy* strategy, Mix mix, bool cpdUnused) : persons(Persons(mix)) {
        VovazarEvizudadeSharedData* tables = bench_tables::Build();
        sim = new Smoking_Simulator(tables, 1, 0);
        tables->release();
        sim->setRNGStrategy(strategy);
        sim->gbCpdByAgeUnused = cpdUnused;
    }
    ~Setup() { delete sim; }
    void Next(FILE* out) {
        const Person& p = persons[next++ & (persons.size() - 1)];
        sim->RunSimulationSingle(p.race, p.sex, p.yob, out);
    }
    const std::vector<Person>& persons;  // a power of two of them
    Smoking_Simulator* sim;
    std::size_t next = 0;
};

// Uniforms per person and stream, counted on a separate, untimed run.
ScriptedRNG::Counts DrawsOf(RNG_Strategy* (*strategy)(), Mix mix, bool cpdUnused, int persons) {
    auto* counting = new ScriptedRNG(strategy());
    Setup setup(counting, mix, cpdUnused);
    for (int i = 0; i < persons; ++i) setup.Next(nullptr);
    return counting->Draws();
}

// With `cpdUnused` nobody reads the cigarettes per day, as in an R run
// without CPD texts.
void Simulate(benchmark::State& state, RNG_Strategy* (*strategy)(), bool writeDataLines, Mix mix,
              bool cpdUnused) {
    Setup setup(strategy(), mix, cpdUnused);
    FILE* out = writeDataLines ? std::fopen("/dev/null", "w") : nullptr;
    for (int i = 0; i < kWarmUpPersons; ++i) setup.Next(out);

    const long before = gAllocations.load();
    for (auto _ : state) {
        setup.Next(out);
        benchmark::DoNotOptimize(setup.sim->gwDeathAge);
    }
    const long allocations = gAllocations.load() - before;

    if (out != nullptr) std::fclose(out);
    const ScriptedRNG::Counts draws = DrawsOf(strategy, mix, cpdUnused, kCountedPersons);
    const double persons = kCountedPersons;
    state.counters["allocs_in_loop"] = static_cast<double>(allocations);
    state.counters["uniforms_per_person"] =
        (draws.initiation + draws.cessation + draws.mortality + draws.individual) / persons;
    state.counters["init"] = draws.initiation / persons;
    state.counters["cess"] = draws.cessation / persons;
    state.counters["mort"] = draws.mortality / persons;
    state.counters["indiv"] = draws.individual / persons;
    state.SetItemsProcessed(state.iterations());
    if (allocations != 0) state.SkipWithError("the person loop allocated");
}

}  // namespace

BENCHMARK_CAPTURE(Simulate, buffered_rngstream, &Buffered, false, Mix::kSpread, false);
BENCHMARK_CAPTURE(Simulate, buffered_rngstream_one_cohort, &Buffered, false, Mix::kOneCohort,
                  false);
BENCHMARK_CAPTURE(Simulate, buffered_rngstream_cpd_unused, &Buffered, false, Mix::kSpread, true);
BENCHMARK_CAPTURE(Simulate, unbuffered_rngstream, &Unbuffered, false, Mix::kSpread, false);
BENCHMARK_CAPTURE(Simulate, buffered_rngstream_data_line, &Buffered, true, Mix::kSpread, false);
BENCHMARK_CAPTURE(Simulate, engine_only_xorshift, &EngineOnly, false, Mix::kSpread, false);
