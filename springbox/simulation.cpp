// springbox's physics: springs, masses, the integration of the apparatus and the playing of a sequence.
#include "simulation.h"

#include <cassert>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "input.h"
#include "output.h"

double springbox::abs(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= ~(std::uint64_t{1} << 63);
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

Spring::Spring(double k_constant, double k_linear, double k_quadratic)
    : k_constant(k_constant), k_linear(k_linear), k_quadratic(k_quadratic) {}

double Spring::get_k(double x) const { return (k_constant + k_linear * x) + (k_quadratic * x) * x; }

Mass::Mass(double mass, double damping, double position)
    : mass(mass), damping(damping), position(position), velocity(0.0) {}

void Mass::update(double position, double velocity) {
    this->position = position;
    this->velocity = velocity;
}

std::string get_statustext(SimulationStatus status) {
    switch (status) {
    case STATUS_OK:
        return "Experiment ended successfully.";
    case BOX_HIT_CEILING:
        return "The box hit the ceiling. Experiment ended.";
    case BOX_HIT_FLOOR:
        return "The box hit the floor. Experiment ended.";
    case MASS2_HIT_BOX:
    case MASSES_COLLIDED:
    case MASS3_HIT_BOX:
        break;
    }
    return "Masses and/or the box collided. Experiment ended.";
}

Simulation::Simulation(Mass box, Mass mass2, Mass mass3, Spring spring1, Spring spring2, double ceiling,
                       double floor, double box_height, double g, double force_noise)
    : box(box),
      mass2(mass2),
      mass3(mass3),
      spring1(spring1),
      spring2(spring2),
      ceiling(ceiling),
      floor(floor),
      box_height(box_height),
      g(g),
      force_noise(force_noise),
      box_acceleration(0.0) {}

void Simulation::update_acceleration(double acceleration) { box_acceleration = acceleration; }

double Simulation::get_force() const {
    const double m1 = box.mass;
    const double c1 = box.damping;
    const double v1 = box.velocity;
    const double d = box.position - mass2.position;

    // Motor force, air drag against the motion, pull of spring 1, weight of the box.
    double force = m1 * box_acceleration + (c1 * v1) * springbox::abs(v1);
    force = force + spring1.get_k(d) * d;
    force = force + m1 * g;
    return force + error(force_noise);
}

namespace {

// One time step of the apparatus, for Simulation::simulate and for the run's loop. Forced inline so that
// the loop keeps the state in registers across the sub-steps (about 8% of an unpaced run).
[[gnu::always_inline]] inline SimulationStatus advance(Simulation& sim, double dt) {
    Mass& box = sim.box;
    Mass& mass2 = sim.mass2;
    Mass& mass3 = sim.mass3;
    const Spring& spring1 = sim.spring1;
    const Spring& spring2 = sim.spring2;
    const double g = sim.g;
    const double y1 = box.position, v1 = box.velocity;
    const double y2 = mass2.position, v2 = mass2.velocity, m2 = mass2.mass, c2 = mass2.damping;
    const double y3 = mass3.position, v3 = mass3.velocity, m3 = mass3.mass, c3 = mass3.damping;
    const double a = sim.box_acceleration;

    // The motor is ideal: the box follows the commanded acceleration exactly.
    const double v1_new = v1 + a * dt;
    const double y1_new = y1 + ((v1 + v1_new) / 2) * dt;

    // Heun's method for the hanging masses; damping acts on the velocity relative to the box.
    const double k1 = spring1.get_k(y1 - y2);
    const double k2 = spring2.get_k(y2 - y3);
    const double a2 = (-c2 / m2) * (v2 - v1) + (k1 / m2) * (y1 - y2) - (k2 / m2) * (y2 - y3) - g;
    const double a3 = (-c3 / m3) * (v3 - v1) + (k2 / m3) * (y2 - y3) - g;

    const double v2p = v2 + a2 * dt;
    const double y2p = y2 + v2 * dt;
    const double v3p = v3 + a3 * dt;
    const double y3p = y3 + v3 * dt;

    const double k1p = spring1.get_k(y1_new - y2p);
    const double k2p = spring2.get_k(y2p - y3p);
    const double a2p =
        (-c2 / m2) * (v2p - v1_new) + (k1p / m2) * (y1_new - y2p) - (k2p / m2) * (y2p - y3p) - g;
    const double a3p = (-c3 / m3) * (v3p - v1_new) + (k2p / m3) * (y2p - y3p) - g;

    const double v2_new = v2 + ((a2 + a2p) / 2) * dt;
    const double y2_new = y2 + ((v2 + v2p) / 2) * dt;
    const double v3_new = v3 + ((a3 + a3p) / 2) * dt;
    const double y3_new = y3 + ((v3 + v3p) / 2) * dt;

    box.update(y1_new, v1_new);
    mass2.update(y2_new, v2_new);
    mass3.update(y3_new, v3_new);

    // The first check that holds decides; a body exactly at a limit is no collision.
    if (y1_new > sim.ceiling) {
        return BOX_HIT_CEILING;
    }
    if (sim.floor > y1_new - sim.box_height) {
        return BOX_HIT_FLOOR;
    }
    if (y2_new > y1_new) {
        return MASS2_HIT_BOX;
    }
    if (y3_new > y2_new) {
        return MASSES_COLLIDED;
    }
    if (y1_new - sim.box_height > y3_new) {
        return MASS3_HIT_BOX;
    }
    return STATUS_OK;
}

// One millisecond of a run: `substeps` time steps of `substep` seconds, up to the first one that reports a
// collision.
SimulationStatus integrate_millisecond(Simulation& sim, int substeps, double substep) {
    for (int k = 0; k < substeps; ++k) {
        const SimulationStatus status = advance(sim, substep);
        if (status != STATUS_OK) {
            return status;
        }
    }
    return STATUS_OK;
}

}  // namespace

SimulationStatus Simulation::simulate(double dt) { return advance(*this, dt); }

// ---- sequence execution ----

namespace {

// One stretch of the sequence as entered: a single step, played once, or the body of a repeat block,
// played repeat_times times (not at all for 0 or less). Blocks are played in place, never copied out.
struct Stretch {
    std::size_t first;  // index of the first step
    std::size_t last;   // index one past the last step
    std::int32_t times;
};

// The stretch that begins at index; index moves past it, and past the END_REPEAT that closes a block.
// A block without its end marker reaches to the end of the sequence.
Stretch next_stretch(const std::vector<SequenceAction>& sequence, std::size_t& index) {
    const SequenceAction& action = sequence[index];
    assert(action.type != END_REPEAT);
    ++index;
    if (action.type != REPEAT) {
        return Stretch{index - 1, index, 1};
    }
    const std::size_t first = index;
    while (index < sequence.size() && sequence[index].type != END_REPEAT) {
        ++index;
    }
    const Stretch block{first, index, action.repeat_times};
    if (index < sequence.size()) {
        ++index;
    }
    return block;
}

// Asserts the structure of the whole sequence before anything is played.
void check_sequence(const std::vector<SequenceAction>& sequence) {
    for (std::size_t index = 0; index < sequence.size();) {
        next_stretch(sequence, index);
    }
}

// How a run integrates one millisecond: `count` time steps of `length` seconds.
struct SubSteps {
    int count;
    double length;
};

// dt only chooses the number of sub-steps per millisecond, the same for the whole run.
SubSteps substeps_for(double dt) {
    const double count = std::round(1.0 / (1000.0 * dt));
    // A dt above 2 ms rounds to no sub-step at all, and the run's time would pass with the rig frozen.
    assert(count >= 1 && count <= INT_MAX);
    const int substeps = static_cast<int>(count);
    return SubSteps{substeps, 0.001 / substeps};
}

// Real-time pacing of the terminal rows; off for benchmarks.
struct Pacer {
    std::chrono::steady_clock::time_point start;
    bool on;

    // Busy-waits until at least `milliseconds` of real time have passed since start.
    void wait_until(std::int64_t milliseconds) const {
        if (!on) {
            return;
        }
        while (std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                   .count() < milliseconds) {
        }
    }
};

// One run in progress: what it plays on and writes to, and its clock in whole milliseconds (64-bit: a
// legal sequence can outlast a 32-bit count).
struct Run {
    const std::vector<SequenceAction>& sequence;  // as entered, for the file header
    Simulation& sim;
    std::ofstream& file;
    const Pacer pacer;
    const SubSteps substeps;
    std::int64_t time = 0;
    // Minus the largest sampling interval that the command language admits (1000 s): the first sampling
    // test of every run passes, whatever the interval, so every run has a row at time 0.
    std::int64_t last_sample = -1000000;
    std::int64_t sampling_interval = 10;
};

// The rows due at the current time, before its millisecond is integrated: a file row once the sampling
// interval has passed since the last one, then the live row at every 50 ms mark, each with a force
// reading of its own. A paced live row waits until real time has caught up. Forced inline: most
// milliseconds have no row due, and the test alone then costs next to nothing.
[[gnu::always_inline]] inline void write_rows_due(Run& run, bool pace) {
    Simulation& sim = run.sim;
    if (run.time - run.last_sample >= run.sampling_interval) {
        sample(run.time / 1000.0, sim.get_force(), sim.box_acceleration, run.sequence, run.file);
        run.last_sample = run.time;
    }
    if (run.time % 50 == 0) {
        if (pace) {
            run.pacer.wait_until(run.time);
        }
        output_to_terminal(run.time / 1000.0, sim.get_force(), sim.box_acceleration);
    }
}

// Plays one step; an ACCELERATE step runs its milliseconds up to the first collision.
SimulationStatus play_step(Run& run, const SequenceAction& action) {
    assert(action.type != REPEAT && action.type != END_REPEAT);
    if (action.type == SAMPLE) {
        run.sampling_interval = action.sampling_time;
        return STATUS_OK;
    }
    run.sim.update_acceleration(action.acceleration);
    const std::int64_t step_start = run.time;
    const std::int64_t step_duration = action.duration;
    while (run.time - step_start < step_duration) {
        write_rows_due(run, true);
        const SimulationStatus status =
            integrate_millisecond(run.sim, run.substeps.count, run.substeps.length);
        if (status != STATUS_OK) {
            return status;
        }
        ++run.time;
    }
    return STATUS_OK;
}

// Walks the sequence stretch by stretch, each repeat block as often as it repeats, up to the first
// collision.
SimulationStatus play_sequence(Run& run) {
    for (std::size_t index = 0; index < run.sequence.size();) {
        const Stretch stretch = next_stretch(run.sequence, index);
        for (std::int32_t n = 0; n < stretch.times; ++n) {
            for (std::size_t i = stretch.first; i < stretch.last; ++i) {
                const SimulationStatus status = play_step(run, run.sequence[i]);
                if (status != STATUS_OK) {
                    return status;
                }
            }
        }
    }
    return STATUS_OK;
}

}  // namespace

SimulationStatus simulate_sequence(const std::vector<SequenceAction>& sequence, Simulation& sim, double dt,
                                   std::ofstream& file, bool paced) {
    const Pacer pacer{std::chrono::steady_clock::now(), paced};
    reset_output();
    check_sequence(sequence);
    Run run{sequence, sim, file, pacer, substeps_for(dt)};
    const SimulationStatus status = play_sequence(run);
    if (status == STATUS_OK) {
        // The end of the sequence gets the rows due at its time too; the live row does not wait.
        write_rows_due(run, false);
    }
    file << std::endl << get_statustext(status) << std::flush;
    return status;
}
