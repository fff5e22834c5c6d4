// Cost per person of the run engine's plans on realistic tables, persons
// spread over the tables (one iteration = one whole run; the time per person
// is the inverse of items_per_second): one segment, one substream per person
// (a plan with a segment for every person), and the same substreams the way
// such a plan ran before it was run person by person, a segment of one person
// after another with a strategy of its own (on fewer persons, as it is slow).
// The segments run by hand are checked against the plan run person by person.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/shared_tables.h"
#include "realistic_tables.h"
#include "run/history_columns.h"
#include "run/run_segments.h"

namespace {

constexpr std::int64_t kPersons = 1 << 20;
constexpr std::int64_t kSegmentByPersons = 1 << 12;

struct Population {
    explicit Population(std::int64_t n) {
        std::mt19937 gen(1234);
        const int codes[3][2] = {{0, 0}, {0, 1}, {1, 0}};
        for (std::int64_t i = 0; i < n; ++i) {
            const int* c = codes[gen() % 3];
            race.push_back(c[0]);
            sex.push_back(c[1]);
            yearOfBirth.push_back(bench_tables::kFirstCohort +
                                  static_cast<int>(gen() % (bench_tables::kLastCohort -
                                                            bench_tables::kFirstCohort + 1)));
        }
    }
    std::vector<std::int32_t> race, sex, yearOfBirth;
};

const SharedTables& Tables() {
    static const SharedTables tables(bench_tables::Build());
    return tables;
}

struct Ages {
    explicit Ages(std::int64_t n) : initiation(n), cessation(n), death(n) {}
    AgeColumns Columns() { return AgeColumns{initiation.data(), cessation.data(), death.data()}; }
    std::vector<std::int32_t> initiation, cessation, death;
};

RunInputs Inputs(const Population& persons) {
    RunInputs inputs;
    inputs.tables = Tables();
    inputs.persons =
        PersonRows{persons.race.data(), persons.sex.data(), persons.yearOfBirth.data(), 1};
    return inputs;
}

// `segments` 0: a segment per person.
void Plan(benchmark::State& state, std::int64_t segments, CpdFormat format) {
    const Population persons(kPersons);
    const RunPlan plan(kPersons, segments > 0 ? segments : kPersons,
                       SubstreamRule::OffsetOverCount);
    Ages ages(kPersons);
    for (auto _ : state) {
        HistoryColumnsSink sink(ages.Columns(), format, nullptr);
        RaiseFailures(RunSegments(plan, Inputs(persons), sink, RunOptions()));
        benchmark::DoNotOptimize(ages.death.data());
    }
    state.SetItemsProcessed(state.iterations() * kPersons);
}

// Asks nothing of the run: the segments below are run by hand.
class QuietContext final : public SegmentContext {
  public:
    void Hand(std::unique_ptr<StagedPiece>) override {}
    bool Done(std::int64_t) override { return true; }
};

// The plan of a segment per person, each segment run by itself with a strategy
// of its own positioned by its jump; checked against the plan run person by
// person.
void SegmentByPerson(benchmark::State& state) {
    const Population persons(kSegmentByPersons);
    const RunInputs inputs = Inputs(persons);
    Ages ages(kSegmentByPersons), expected(kSegmentByPersons);
    HistoryColumnsSink plan(expected.Columns(), CpdFormat::None, nullptr);
    RaiseFailures(
        RunSegments(RunPlan(kSegmentByPersons, kSegmentByPersons, SubstreamRule::OffsetOverCount),
                    inputs, plan, RunOptions()));
    QuietContext context;
    for (auto _ : state) {
        HistoryColumnsSink sink(ages.Columns(), CpdFormat::None, nullptr);
        for (std::int64_t k = 0; k < kSegmentByPersons; ++k) {
            const std::unique_ptr<SegmentOutput> output = sink.Open(k, k, 1);
            SimulateRows(inputs, 1, false, static_cast<std::uint64_t>(k), k, 1, *output, context);
        }
    }
    if (ages.death != expected.death || ages.initiation != expected.initiation ||
        ages.cessation != expected.cessation) {
        state.SkipWithError("a segment per person differs from the run person by person");
    }
    state.SetItemsProcessed(state.iterations() * kSegmentByPersons);
}

}  // namespace

BENCHMARK_CAPTURE(Plan, one_segment_none, 1, CpdFormat::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Plan, substream_per_person_none, 0, CpdFormat::None)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Plan, one_segment_runs, 1, CpdFormat::Runs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Plan, substream_per_person_runs, 0, CpdFormat::Runs)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SegmentByPerson)->Unit(benchmark::kMillisecond);
