// One simulated second of the apparatus as a run plays it: 1000 ms of 10 sub-steps each, with the results
// file and the terminal going to null streams and no real-time pacing.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <streambuf>

#include "main.h"
#include "simulation.h"

namespace {

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_SimulatedSecond(benchmark::State& state) {
    SequenceAction step;
    step.type = ACCELERATE;
    step.duration = 1000;
    step.acceleration = 0.5;
    const std::vector<SequenceAction> sequence{step};

    NullBuffer null;
    std::streambuf* saved = std::cout.rdbuf(&null);
    std::ofstream file("/dev/null");
    for (auto _ : state) {
        Simulation sim = initialize();
        benchmark::DoNotOptimize(simulate_sequence(sequence, sim, 1e-4, file, false));
    }
    std::cout.rdbuf(saved);
    state.counters["simulated_s_per_cpu_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulatedSecond)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
