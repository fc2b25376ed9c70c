// A much finer solution of the apparatus's equations of motion, for checking the program's own time step:
// classical fourth-order Runge-Kutta at a tenth of the program's step, in long double. The constants are read
// from the Simulation; the equations are written out here on their own.
//
// compare_run plays a sequence of (duration, acceleration) steps through the program's Simulation::simulate
// (ten steps of 0.1 ms per millisecond, as a run does) and through the fine solution side by side, and
// reports the largest difference of the noise-free motor force at the start of each millisecond, where a run
// reads it, and the times at which each reports a collision.
#ifndef SPRINGBOX_TESTS_FINE_INTEGRATION_H
#define SPRINGBOX_TESTS_FINE_INTEGRATION_H

#include <cmath>
#include <vector>

#include "simulation.h"

namespace fine_integration {

using real = long double;

const double COARSE_STEP = 1e-4;  // s, the program's step in a run
const int FINE_PER_MS = 100;      // fine steps of 1e-5 s per millisecond

// Heights (m, from the floor) and velocities (m/s) of box, mass 2 and mass 3.
struct State {
    real y1, v1, y2, v2, y3, v3;
};

inline State operator+(const State& a, const State& b) {
    return {a.y1 + b.y1, a.v1 + b.v1, a.y2 + b.y2, a.v2 + b.v2, a.y3 + b.y3, a.v3 + b.v3};
}
inline State operator*(const State& a, real s) {
    return {a.y1 * s, a.v1 * s, a.y2 * s, a.v2 * s, a.y3 * s, a.v3 * s};
}

inline State state_of(const Simulation& sim) {
    return {sim.box.position,   sim.box.velocity,   sim.mass2.position,
            sim.mass2.velocity, sim.mass3.position, sim.mass3.velocity};
}

// Spring tension k(x) x for a spring of extension x.
inline real tension(const Spring& spring, real x) {
    return (spring.k_constant + spring.k_linear * x + spring.k_quadratic * x * x) * x;
}

// Time derivative of the state: the box follows the commanded acceleration a; each hanging mass feels its
// springs, damping against its velocity relative to the box, and gravity.
inline State derivative(const Simulation& sim, const State& s, real a) {
    const real upper = tension(sim.spring1, s.y1 - s.y2);
    const real lower = tension(sim.spring2, s.y2 - s.y3);
    const real a2 = (upper - lower - sim.mass2.damping * (s.v2 - s.v1)) / sim.mass2.mass - sim.g;
    const real a3 = (lower - sim.mass3.damping * (s.v3 - s.v1)) / sim.mass3.mass - sim.g;
    return {s.v1, a, s.v2, a2, s.v3, a3};
}

inline State rk4_step(const Simulation& sim, const State& s, real a, real dt) {
    const State k1 = derivative(sim, s, a);
    const State k2 = derivative(sim, s + k1 * (dt / 2), a);
    const State k3 = derivative(sim, s + k2 * (dt / 2), a);
    const State k4 = derivative(sim, s + k3 * dt, a);
    return s + (k1 + k2 * 2 + k3 * 2 + k4) * (dt / 6);
}

// Force the motor exerts on the box: commanded acceleration, air drag, pull of spring 1, weight.
inline real motor_force(const Simulation& sim, const State& s, real a) {
    return sim.box.mass * a + sim.box.damping * s.v1 * std::fabs(s.v1) + tension(sim.spring1, s.y1 - s.y2) +
           sim.box.mass * sim.g;
}

// How far each limit is overstepped (positive: collision), in the order the program checks them.
inline std::vector<real> overstep(const Simulation& sim, const State& s) {
    return {s.y1 - sim.ceiling, sim.floor - (s.y1 - sim.box_height), s.y2 - s.y1, s.y3 - s.y2,
            (s.y1 - sim.box_height) - s.y3};
}

// The collision the fine state shows (the first limit overstepped), or STATUS_OK.
inline SimulationStatus status_of(const Simulation& sim, const State& s) {
    const std::vector<real> over = overstep(sim, s);
    for (std::size_t i = 0; i < over.size(); ++i) {
        if (over[i] > 0) {
            return static_cast<SimulationStatus>(i + 1);
        }
    }
    return STATUS_OK;
}

struct Step {
    int duration_ms;
    double acceleration;
};

struct Comparison {
    int readings = 0;                          // force readings compared (both solutions still running)
    double largest_difference = 0;             // N, noise-free force, program vs fine
    double at_time = 0;                        // s, where the largest difference occurred
    SimulationStatus status = STATUS_OK;       // what the program reports
    SimulationStatus fine_status = STATUS_OK;  // what the fine solution shows
    double reported_time = 0;                  // s, end of the program's step that reports the collision
    double crossing_time = 0;  // s, the fine solution's crossing of that limit, interpolated within its step
};

inline Comparison compare_run(Simulation sim, const std::vector<Step>& sequence) {
    State fine = state_of(sim);
    const real fine_step = COARSE_STEP / 10;
    Comparison result;
    bool fine_done = false;
    long long ms = 0;
    for (const Step& step : sequence) {
        sim.update_acceleration(step.acceleration);
        for (int i = 0; i < step.duration_ms && !(result.status != STATUS_OK && fine_done); ++i, ++ms) {
            if (result.status == STATUS_OK && !fine_done) {
                // The noise-free reading: the program's own force formula with zero sensor noise.
                Simulation reader = sim;
                reader.force_noise = 0.0;
                const double difference = std::fabs(
                    reader.get_force() - static_cast<double>(motor_force(sim, fine, step.acceleration)));
                ++result.readings;
                if (difference > result.largest_difference) {
                    result.largest_difference = difference;
                    result.at_time = ms / 1000.0;
                }
            }
            for (int k = 0; k < 10 && result.status == STATUS_OK; ++k) {
                result.status = sim.simulate(COARSE_STEP);
                if (result.status != STATUS_OK) {
                    result.reported_time = (10 * ms + k + 1) * COARSE_STEP;
                }
            }
            for (int k = 0; k < FINE_PER_MS && !fine_done; ++k) {
                const State next = rk4_step(sim, fine, step.acceleration, fine_step);
                const SimulationStatus status = status_of(sim, next);
                if (status != STATUS_OK) {
                    // Linear interpolation of the overstepped limit between the two fine states.
                    const real before = overstep(sim, fine)[status - 1],
                               after = overstep(sim, next)[status - 1];
                    const real t0 = (FINE_PER_MS * ms + k) * fine_step;
                    result.fine_status = status;
                    result.crossing_time = static_cast<double>(t0 + fine_step * before / (before - after));
                    fine_done = true;
                }
                fine = next;
            }
        }
    }
    return result;
}

}  // namespace fine_integration

#endif
