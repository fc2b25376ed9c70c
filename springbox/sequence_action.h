// One step of an experiment sequence and its kinds.
#ifndef SPRINGBOX_SEQUENCE_ACTION_H
#define SPRINGBOX_SEQUENCE_ACTION_H

#include <cstdint>

// Kind of one experiment step.
enum ActionType : std::int32_t {
    ACCELERATE = 0,  // command an acceleration for a time
    SAMPLE = 1,      // change the sampling interval of the results file
    REPEAT = 2,      // open a block that runs repeat_times times
    END_REPEAT = 3   // close the open block
};

// One step of an experiment sequence. Fields that do not belong to the step's kind stay zero.
struct SequenceAction {
    ActionType type = ACCELERATE;
    double acceleration = 0.0;       // m/s^2, ACCELERATE
    std::int32_t duration = 0;       // ms, ACCELERATE
    std::int32_t sampling_time = 0;  // ms, SAMPLE
    std::int32_t repeat_times = 0;   // count, REPEAT
};

#endif
