// Time of one slow beamshot shot: aimed 0.03 mm beside the line through the charge
// parallel to z, the electron is turned back close to the charge and takes several
// hundred thousand adaptive steps before it escapes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <streambuf>

#include "3D_vector.h"
#include "charge.h"

namespace {

const double VOLTAGE = 3000.0;
const double OFFSET = 3e-5;  // m, from the line through the charge

// Discards everything written to it.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

// The solver prints only the outcome, so the number of steps of this shot is counted by
// replaying the solver's step rule here once, with the same operations in the same order.
long long count_steps(double x, double y, double voltage, long long max_steps) {
    double speed = std::pow(((2.0 * voltage) * 1.60217662e-19) / 9.10938356e-31, 0.5);
    Vector3d P(x, y, -10.0);
    Vector3d R = P - r_p;
    Vector3d V(0, 0, speed);
    long long steps = 0;
    while (steps < max_steps && P.magnitude() <= 1000) {
        Vector3d A = get_acc(R);
        double h = 100.0 / A.magnitude();
        Vector3d A2 = get_acc(R + V * h);
        Vector3d Abar = (A + A2) / 2.0;
        R = R + (V * h + ((Abar * h) * h) / 2.0);
        V = V + Abar * h;
        P = R + r_p;
        ++steps;
        if (P.z > 0) break;
    }
    return steps;
}

void BM_SlowShot(benchmark::State& state) {
    const double x = r_p.x + OFFSET;
    const double y = r_p.y;
    const long long steps = count_steps(x, y, VOLTAGE, 4000000);

    NullBuffer discard;
    std::streambuf* old = std::cout.rdbuf(&discard);
    for (auto _ : state) {
        parse_and_solve(x, y, VOLTAGE, 2000000);
    }
    std::cout.rdbuf(old);

    state.counters["steps_per_shot"] = static_cast<double>(steps);
    state.counters["steps_per_second"] = benchmark::Counter(
        static_cast<double>(steps) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_SlowShot)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
