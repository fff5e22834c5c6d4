// Cost of one uniform from each generator, and from the buffered strategy as the
// engine calls it (through an RNG_Strategy pointer).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "rng/buffered_rng_stream_rng.h"
#include "rng/mersenne_twister.h"
#include "rng/rng_strategy.h"
#include "rng/rng_stream.h"
#include "rng/rng_stream_rng.h"

namespace {

void BM_RngStreamRandU01(benchmark::State& state) {
    RngStream stream;
    for (auto _ : state) benchmark::DoNotOptimize(stream.RandU01());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RngStreamRandU01);

void BM_RngStreamBlockPerValue(benchmark::State& state) {
    RngStream stream;
    std::vector<double> block(10000);
    const RngStream::BlockPlan plan(block.size());
    for (auto _ : state) {
        stream.RandU01Block(block.data(), plan);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_RngStreamBlockPerValue);

std::unique_ptr<RNG_Strategy> MakeStrategy(bool buffered) {
    auto wrapped = std::make_unique<RngStreamRNG>();
    wrapped->initialize();
    if (!buffered) return wrapped;
    return std::make_unique<BufferedRngStreamRNG>(wrapped.release(), 10000, true);
}

// One stream only: the mortality loop of a person.
void BM_StrategyOneStream(benchmark::State& state) {
    std::unique_ptr<RNG_Strategy> owner = MakeStrategy(state.range(0) != 0);
    RNG_Strategy* strategy = owner.get();
    benchmark::DoNotOptimize(strategy);  // keep the calls virtual
    for (auto _ : state) benchmark::DoNotOptimize(strategy->getMortalityRand());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrategyOneStream)->ArgName("buffered")->Arg(1)->Arg(0);

// The four streams in turn; time per iteration covers four uniforms.
void BM_StrategyFourStreams(benchmark::State& state) {
    std::unique_ptr<RNG_Strategy> owner = MakeStrategy(state.range(0) != 0);
    RNG_Strategy* strategy = owner.get();
    benchmark::DoNotOptimize(strategy);
    for (auto _ : state) {
        benchmark::DoNotOptimize(strategy->getInitiationRand());
        benchmark::DoNotOptimize(strategy->getCessationRand());
        benchmark::DoNotOptimize(strategy->getMortalityRand());
        benchmark::DoNotOptimize(strategy->getIndividualRand());
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_StrategyFourStreams)->ArgName("buffered")->Arg(1)->Arg(0);

void BM_MersenneTwisterReal1(benchmark::State& state) {
    MersenneTwister twister(1898587603u);
    for (auto _ : state) benchmark::DoNotOptimize(twister.genrand_real1());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MersenneTwisterReal1);

}  // namespace
