// One simulated minute of the apparatus as a run plays it: 60000 ms of 10 sub-steps each, with the
// results file and the terminal going to null streams and no real-time pacing. The sequence swings the
// box up and back (+0.5, -0.5, +0.5 m/s^2 for 1, 2 and 1 s, repeated 15 times), so it stays clear of the
// ceiling and the floor for the whole minute.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <vector>

#include "main.h"
#include "simulation.h"
#include "stream_capture.h"

namespace {

SequenceAction accelerate(std::int32_t milliseconds, double acceleration) {
    SequenceAction step;
    step.type = ACCELERATE;
    step.duration = milliseconds;
    step.acceleration = acceleration;
    return step;
}

SequenceAction marker(ActionType type, std::int32_t times = 0) {
    SequenceAction step;
    step.type = type;
    step.repeat_times = times;
    return step;
}

void BM_SimulatedMinute(benchmark::State& state) {
    const std::vector<SequenceAction> sequence{marker(REPEAT, 15), accelerate(1000, 0.5),
                                               accelerate(2000, -0.5), accelerate(1000, 0.5),
                                               marker(END_REPEAT)};

    test_common::NullBuffer null;
    const test_common::Redirect redirect(std::cout, &null);
    std::ofstream file("/dev/null");
    SimulationStatus status = STATUS_OK;
    for (auto _ : state) {
        Simulation sim = initialize();
        status = simulate_sequence(sequence, sim, 1e-4, file, false);
        benchmark::DoNotOptimize(status);
    }
    if (status != STATUS_OK) {
        state.SkipWithError("the minute ended early with a collision");
    }
    state.counters["simulated_s_per_cpu_s"] =
        benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulatedMinute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
