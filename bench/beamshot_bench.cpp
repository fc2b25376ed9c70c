// Time of the slowest kind of beamshot shot: aimed 0.03 mm beside the line through the charge
// parallel to z, the electron is turned back close to the charge and takes several hundred
// thousand adaptive steps before it escapes.
//
// Two benchmarks: the program's own solver, and for reference the same loop written the
// straightforward way (a plain struct of three doubles with inline operators, the same
// operations in the same order). Both must end on the same bits; the benchmark reports an
// error otherwise.
#include <benchmark/benchmark.h>

#include <cassert>
#include <cmath>
#include <cstring>
#include <iostream>

#include "3D_vector.h"
#include "charge.h"
#include "stream_capture.h"

namespace {

const double VOLTAGE = 3000.0;
const double OFFSET = 3e-5;  // m, from the line through the charge
const int BUDGET = 2000000;

// ---- reference: the straightforward inline build ----

struct Plain {
    double x, y, z;
    Plain operator+(const Plain& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Plain operator-(const Plain& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Plain operator*(double v) const { return {x * v, y * v, z * v}; }
    Plain operator/(double v) const {
        assert(v != 0);
        return {x / v, y / v, z / v};
    }
    double square() const { return (x * x + y * y) + z * z; }
    double magnitude() const { return std::sqrt(square()); }
};

Plain plain_acc(Plain R) {
    double r2 = R.square();
    Plain a = R * (-COULOMB_CONSTANT);
    a = a * FIXED_CHARGE;
    a = a * ELEMENTARY_CHARGE;
    a = a / r2;
    a = a / std::sqrt(r2);
    a = a / ELECTRON_MASS;
    return a;
}

struct PlainEnd {
    Plain position, velocity;
    long long steps;
};

PlainEnd plain_trace(Plain position, Plain velocity, int budget) {
    const Plain charge{r_p.x, r_p.y, r_p.z};
    Plain R = position - charge;
    Plain P = position;
    Plain V = velocity;
    const long long max_steps = 2LL * budget;
    for (long long i = 0;; ++i) {
        if (i >= max_steps || P.magnitude() > 1000) {
            return {P, V, i};
        }
        Plain A = plain_acc(R);
        double h = 100.0 / A.magnitude();
        Plain A2 = plain_acc(R + V * h);
        Plain Abar = (A + A2) / 2.0;
        R = R + (V * h + ((Abar * h) * h) / 2.0);
        V = V + Abar * h;
        P = R + charge;
        if (P.z > 0) {
            return {P, V, i + 1};
        }
    }
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_end(const PathEnd& end, const PlainEnd& plain) {
    return end.steps == plain.steps && same_bits(end.position.x, plain.position.x) &&
           same_bits(end.position.y, plain.position.y) && same_bits(end.position.z, plain.position.z) &&
           same_bits(end.velocity.x, plain.velocity.x) && same_bits(end.velocity.y, plain.velocity.y) &&
           same_bits(end.velocity.z, plain.velocity.z);
}

void report_steps(benchmark::State& state, long long steps) {
    state.counters["steps_per_shot"] = static_cast<double>(steps);
    state.counters["steps_per_second"] = benchmark::Counter(
        static_cast<double>(steps) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The program's solver, as a shot runs it (the outcome line goes to a discarding stream).
void BM_SlowShot(benchmark::State& state) {
    const double x = r_p.x + OFFSET;
    const double y = r_p.y;
    const PathEnd end = trace(Vector3d(x, y, -10.0), Vector3d(0, 0, start_speed(VOLTAGE)), BUDGET);

    test_common::NullBuffer discard;
    const test_common::Redirect redirect(std::cout, &discard);
    for (auto _ : state) {
        parse_and_solve(x, y, VOLTAGE, BUDGET);
    }
    report_steps(state, end.steps);
}
BENCHMARK(BM_SlowShot)->Unit(benchmark::kMillisecond);

// Reference point: the same shot through the straightforward inline loop.
void BM_SlowShotPlainInline(benchmark::State& state) {
    const Plain start{r_p.x + OFFSET, r_p.y, -10.0};
    const Plain velocity{0, 0, start_speed(VOLTAGE)};
    const PathEnd end = trace(Vector3d(start.x, start.y, start.z), Vector3d(0, 0, velocity.z), BUDGET);
    PlainEnd plain{};
    for (auto _ : state) {
        plain = plain_trace(start, velocity, BUDGET);
        benchmark::DoNotOptimize(plain);
    }
    if (!same_end(end, plain)) {
        state.SkipWithError("the reference loop and the solver end on different values");
    }
    report_steps(state, plain.steps);
}
BENCHMARK(BM_SlowShotPlainInline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
