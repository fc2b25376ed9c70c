// A springbox results file's experiment sequence played again on a student's apparatus, without the force
// sensor's noise, for the class check: springbox's own apparatus (initialize, Simulation) stepped as a run
// steps it, built as a small WebAssembly module that the page's check and the class-check command call.
#include <cstdint>
#include <vector>

#include "main.h"
#include "sequence_action.h"
#include "simulation.h"

namespace {

// The sequence to play, as the results file lists it.
std::vector<SequenceAction> sequence;

// One row of the results table as the run writes it: time (ms), force (N, without noise) and the commanded
// acceleration (m/s^2).
struct Row {
    std::int64_t time;
    double force;
    double acceleration;
};

// The rows of the last replay, and how it ended: a SimulationStatus, or -1 when it reached its time limit.
std::vector<Row> rows;
int ended = 0;

// A run as springbox's plays it with its integration step of 1e-4 s: ten sub-steps per millisecond.
const int SUBSTEPS = 10;
const double SUBSTEP = 0.001 / SUBSTEPS;
// The first sampling test of a run passes whatever the interval: every run has a row at time 0.
const std::int64_t BEFORE_FIRST_SAMPLE = -1000000;
const std::int64_t DEFAULT_SAMPLING = 10;

// A replay in progress: the apparatus, the clock in whole milliseconds and the sampling.
struct Replay {
    Simulation sim;
    std::int64_t limit;  // ms: the replay stops once its clock passes this
    std::int64_t time = 0;
    std::int64_t last_sample = BEFORE_FIRST_SAMPLE;
    std::int64_t sampling_interval = DEFAULT_SAMPLING;
};

// The file's row due at the current time, before its millisecond is integrated.
void sample_due(Replay& replay) {
    if (replay.time - replay.last_sample >= replay.sampling_interval) {
        rows.push_back(Row{replay.time, replay.sim.get_force(), replay.sim.box_acceleration});
        replay.last_sample = replay.time;
    }
}

// One step of the sequence: a SimulationStatus, or -1 at the time limit.
int play_step(Replay& replay, const SequenceAction& action) {
    if (action.type == SAMPLE) {
        replay.sampling_interval = action.sampling_time;
        return STATUS_OK;
    }
    replay.sim.update_acceleration(action.acceleration);
    const std::int64_t step_start = replay.time;
    while (replay.time - step_start < action.duration) {
        if (replay.time > replay.limit) {
            return -1;
        }
        sample_due(replay);
        for (int k = 0; k < SUBSTEPS; ++k) {
            const SimulationStatus status = replay.sim.simulate(SUBSTEP);
            if (status != STATUS_OK) {
                return status;
            }
        }
        ++replay.time;
    }
    return STATUS_OK;
}

// The steps from first to last (an index one past it), times times over, up to the time limit. Steps that
// take no time leave the same apparatus and sampling however often they are played: such a block is played
// once.
int play_stretch(Replay& replay, std::size_t first, std::size_t last, std::int32_t times) {
    bool takes_time = false;
    for (std::size_t i = first; i < last; ++i) {
        takes_time = takes_time || (sequence[i].type == ACCELERATE && sequence[i].duration > 0);
    }
    if (!takes_time && times > 1) {
        times = 1;
    }
    for (std::int32_t n = 0; n < times; ++n) {
        if (replay.time > replay.limit) {
            return -1;
        }
        for (std::size_t i = first; i < last; ++i) {
            const int status = play_step(replay, sequence[i]);
            if (status != STATUS_OK) {
                return status;
            }
        }
    }
    return STATUS_OK;
}

// The whole sequence, each repeat block (up to its END_REPEAT, or to the end) as often as it repeats.
int play_sequence(Replay& replay) {
    for (std::size_t index = 0; index < sequence.size();) {
        const SequenceAction& action = sequence[index++];
        if (action.type == END_REPEAT) {
            continue;
        }
        std::size_t first = index - 1;
        std::size_t last = index;
        std::int32_t times = 1;
        if (action.type == REPEAT) {
            first = index;
            while (index < sequence.size() && sequence[index].type != END_REPEAT) {
                ++index;
            }
            last = index;
            times = action.repeat_times;
        }
        const int status = play_stretch(replay, first, last, times);
        if (status != STATUS_OK) {
            return status;
        }
    }
    return STATUS_OK;
}

}  // namespace

extern "C" {

// Sets the apparatus to a class kit's, given as springbox's seven arguments in their order (spring 1's
// constant and linear coefficients, spring 2's, the masses of the box, mass 2 and mass 3).
void set_apparatus(double k1_constant, double k1_linear, double k2_constant, double k2_linear, double box,
                   double mass2, double mass3) {
    const double numbers[7] = {k1_constant, k1_linear, k2_constant, k2_linear, box, mass2, mass3};
    set_up_from_arguments(numbers);
}

// The sequence, step by step as the file lists it.
void clear_sequence() { sequence.clear(); }
void add_accelerate(double acceleration, int duration) {
    SequenceAction action;
    action.type = ACCELERATE;
    action.acceleration = acceleration;
    action.duration = duration;
    sequence.push_back(action);
}
void add_sample(int sampling_time) {
    SequenceAction action;
    action.type = SAMPLE;
    action.sampling_time = sampling_time;
    sequence.push_back(action);
}
void add_repeat(int repeat_times) {
    SequenceAction action;
    action.type = REPEAT;
    action.repeat_times = repeat_times;
    sequence.push_back(action);
}
void add_end_repeat() {
    SequenceAction action;
    action.type = END_REPEAT;
    sequence.push_back(action);
}

// Plays the sequence on a fresh apparatus at rest with the sensor's noise off, up to the first collision,
// the end of the sequence or the first millisecond after limit (ms). Returns the number of rows;
// replay_ended() tells how it ended.
int replay(double limit) {
    Replay run{initialize(), static_cast<std::int64_t>(limit)};
    run.sim.force_noise = 0.0;
    rows.clear();
    ended = play_sequence(run);
    if (ended == STATUS_OK) {
        // The end of the sequence gets the row due at its time too.
        sample_due(run);
    }
    return static_cast<int>(rows.size());
}

int replay_ended() { return ended; }
double row_time(int i) { return static_cast<double>(rows[static_cast<std::size_t>(i)].time); }
double row_force(int i) { return rows[static_cast<std::size_t>(i)].force; }
double row_acceleration(int i) { return rows[static_cast<std::size_t>(i)].acceleration; }
}
