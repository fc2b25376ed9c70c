// Properties every springbox sequence must keep, whatever the user typed. A violation traps, so the
// fuzzer reports the input that caused it.
#ifndef FUZZ_SEQUENCE_CHECK_H
#define FUZZ_SEQUENCE_CHECK_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "output.h"
#include "sequence_action.h"

namespace fuzz {

inline void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

inline bool multiple_of_10_in(std::int32_t value, std::int32_t low, std::int32_t high) {
    return value % 10 == 0 && value >= low && value <= high;
}

inline bool same_step(const SequenceAction& a, const SequenceAction& b) {
    // Bitwise for the acceleration: a step must not change at all, not even -0.0 into 0.0.
    return a.type == b.type && std::signbit(a.acceleration) == std::signbit(b.acceleration) &&
           (a.acceleration == b.acceleration || (std::isnan(a.acceleration) && std::isnan(b.acceleration))) &&
           a.duration == b.duration && a.sampling_time == b.sampling_time && a.repeat_times == b.repeat_times;
}

// `after` must be `before` with steps appended: the old steps unchanged, every new one inside its kind's
// ranges, blocks never nested and never closed when none is open, and the open-block flag following them
// from `open_before` to `open_after`.
inline void check_appended(const std::vector<SequenceAction>& before,
                           const std::vector<SequenceAction>& after, bool open_before, bool open_after) {
    check(after.size() >= before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        check(same_step(before[i], after[i]));
    }
    bool open = open_before;
    for (std::size_t i = before.size(); i < after.size(); ++i) {
        const SequenceAction& step = after[i];
        switch (step.type) {
        case ACCELERATE:
            check(multiple_of_10_in(step.duration, 0, 10000000));
            check(std::isfinite(step.acceleration) && step.acceleration >= -30 && step.acceleration <= 30);
            break;
        case SAMPLE:
            check(multiple_of_10_in(step.sampling_time, 10, 1000000));
            break;
        case REPEAT:
            check(!open);
            check(step.repeat_times >= 1 && step.repeat_times <= 1000);
            open = true;
            break;
        case END_REPEAT:
            check(open);
            open = false;
            break;
        default:
            check(false);
        }
    }
    check(open == open_after);
}

inline std::string listing(const std::vector<SequenceAction>& sequence, bool current) {
    std::ostringstream text;
    output_sequence(sequence, text, current);
    return text.str();
}

}  // namespace fuzz

#endif
