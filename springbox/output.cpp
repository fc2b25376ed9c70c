#include "output.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// One-shot flags: the first row of a run brings its header along.
bool firstsample = true;
bool firstoutput = true;

const char* const COLUMN_HEADER = "| Time (s) | Force (N) | Accel (m/s^2) |";

// printf-style formatting into a string of whatever length the values need.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    const int length = std::snprintf(nullptr, 0, pattern, args...);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

std::string format_row(double time, double force, double acceleration) {
    return format("| %8.2f | %9.2f | %+13.2f |", time, force, acceleration);
}

}  // namespace

void output_sequence(const std::vector<SequenceAction>& sequence, std::ostream& stream, bool current) {
    stream << (current ? "Current experiment sequence:" : "Experiment sequence:") << std::endl;
    bool in_repeat = false;
    for (const SequenceAction& action : sequence) {
        const char* indent = in_repeat ? "    " : "  ";
        switch (action.type) {
        case ACCELERATE:
            stream << indent
                   << format("Accelerate the box with a = %+.2f m/s^2 for %.2f seconds.", action.acceleration,
                             action.duration / 1000.0)
                   << std::endl;
            break;
        case SAMPLE:
            stream << indent << format("Change sampling time to every %.2f seconds.", action.sampling_time / 1000.0)
                   << std::endl;
            break;
        case REPEAT:
            stream << "  Repeat " << action.repeat_times << " times:" << std::endl;
            in_repeat = true;
            break;
        case END_REPEAT:
            in_repeat = false;
            break;
        }
    }
    stream << std::endl;
}

void sample(double time, double force, double acceleration, const std::vector<SequenceAction>& sequence,
            std::ofstream& file) {
    if (firstsample) {
        firstsample = false;
        file << "Varno 2020 - Experiment 2" << std::endl << std::endl;
        output_sequence(sequence, file, false);
        file << COLUMN_HEADER << std::endl;
    }
    file << format_row(time, force, acceleration) << std::endl;
}

void output_to_terminal(double time, double force, double acceleration) {
    const std::string header = COLUMN_HEADER;
    const std::string erase(header.size(), '\b');
    const std::string row = format_row(time, force, acceleration);
    if (firstoutput) {
        firstoutput = false;
        std::cout << header << std::endl << row;
    } else {
        std::cout << erase << row;
    }
    // The live row has no line end; flush so that it is seen while the run goes on.
    std::cout.flush();
}

void reset_output() {
    firstsample = true;
    firstoutput = true;
}
