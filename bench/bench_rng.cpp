// Cost of one uniform from each generator, and from the buffered strategy as the
// engine calls it (through an RNG_Strategy pointer, and through a reader, as the
// person loop takes its draws); block refills and buffered
// draws on each vector kernel (kernels this processor lacks are reported as
// skipped).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "rng/buffered_rng_stream_rng.h"
#include "rng/mersenne_twister.h"
#include "rng/mrg32k3a_lanes.h"
#include "rng/rng_strategy.h"
#include "rng/rng_stream.h"
#include "rng/rng_stream_rng.h"
#include "rng/uniform_reader.h"

namespace {

void BM_RngStreamRandU01(benchmark::State& state) {
    RngStream stream;
    for (auto _ : state) benchmark::DoNotOptimize(stream.RandU01());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RngStreamRandU01);

// A block of 10000 (what the runs refill) on the given kernel; without a
// kernel, on the one chosen for this processor.
void RefillBlocks(benchmark::State& state, const RngStream::BlockPlan& plan) {
    RngStream stream;
    std::vector<double> block(plan.count());
    for (auto _ : state) {
        stream.RandU01Block(block.data(), plan);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}

void BM_RngStreamBlockPerValue(benchmark::State& state) {
    RefillBlocks(state, RngStream::BlockPlan(10000));
    state.SetLabel(mrg32k3a::LaneKernelName(mrg32k3a::FastestLaneKernel()));
}
BENCHMARK(BM_RngStreamBlockPerValue);

void BM_BlockKernel(benchmark::State& state, mrg32k3a::LaneKernel kernel) {
    if (!mrg32k3a::LaneKernelRuns(kernel)) {
        state.SkipWithError("this processor does not run the kernel");
        return;
    }
    RefillBlocks(state, RngStream::BlockPlan(10000, kernel));
}
BENCHMARK_CAPTURE(BM_BlockKernel, portable, mrg32k3a::LaneKernel::Portable);
BENCHMARK_CAPTURE(BM_BlockKernel, avx2, mrg32k3a::LaneKernel::Avx2);
BENCHMARK_CAPTURE(BM_BlockKernel, avx512, mrg32k3a::LaneKernel::Avx512);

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

// The buffered mortality draws with refills on the given kernel.
void BM_BufferedDrawKernel(benchmark::State& state, mrg32k3a::LaneKernel kernel) {
    if (!mrg32k3a::LaneKernelRuns(kernel)) {
        state.SkipWithError("this processor does not run the kernel");
        return;
    }
    auto* wrapped = new RngStreamRNG();
    wrapped->initialize();
    BufferedRngStreamRNG buffered(wrapped, 10000, true, kernel);
    RNG_Strategy* strategy = &buffered;
    benchmark::DoNotOptimize(strategy);
    for (auto _ : state) benchmark::DoNotOptimize(strategy->getMortalityRand());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_BufferedDrawKernel, portable, mrg32k3a::LaneKernel::Portable);
BENCHMARK_CAPTURE(BM_BufferedDrawKernel, avx2, mrg32k3a::LaneKernel::Avx2);
BENCHMARK_CAPTURE(BM_BufferedDrawKernel, avx512, mrg32k3a::LaneKernel::Avx512);

// The buffered mortality draws as the person loop takes them: a run of one
// stream through a reader, inline, without a call per value.
void BM_ReaderOneStream(benchmark::State& state) {
    std::unique_ptr<RNG_Strategy> owner = MakeStrategy(true);
    RNG_Strategy* strategy = owner.get();
    benchmark::DoNotOptimize(strategy);
    UniformReader draws(*strategy, kMortalityStream);
    for (auto _ : state) benchmark::DoNotOptimize(draws.Next());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReaderOneStream);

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
