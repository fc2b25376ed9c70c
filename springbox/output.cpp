// springbox's output: the sequence in words, the results file's rows and the live row on the terminal.
#include "output.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// One-shot flags: the first row of a run brings its header along.
bool firstsample = true;
bool firstoutput = true;

const char* const COLUMN_HEADER = "| Time (s) | Force (N) | Accel (m/s^2) |";

// Moves the cursor back over the live row: one backspace for each character of the column header.
const std::string ERASE(std::strlen(COLUMN_HEADER), '\b');

// printf-style formatting into a string of whatever length the values need.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    const int length = std::snprintf(nullptr, 0, pattern, args...);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

// One row of the results table, formatted on the stack. Rows of in-range values are 40 characters; a
// value too wide for its column widens the row, but no double prints longer than 313 characters with
// two decimals, so even three of the widest fit.
struct Row {
    char text[1024];
    std::size_t length;
};

Row format_row(double time, double force, double acceleration) {
    Row row;
    const int length =
        std::snprintf(row.text, sizeof row.text, "| %8.2f | %9.2f | %+13.2f |", time, force, acceleration);
    assert(length >= 0 && static_cast<std::size_t>(length) < sizeof row.text);
    row.length = static_cast<std::size_t>(length);
    return row;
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
            stream << indent
                   << format("Change sampling time to every %.2f seconds.", action.sampling_time / 1000.0)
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
    const Row row = format_row(time, force, acceleration);
    file.write(row.text, static_cast<std::streamsize>(row.length)) << std::endl;
}

void output_to_terminal(double time, double force, double acceleration) {
    const Row row = format_row(time, force, acceleration);
    if (firstoutput) {
        firstoutput = false;
        std::cout << COLUMN_HEADER << std::endl;
    } else {
        std::cout << ERASE;
    }
    std::cout.write(row.text, static_cast<std::streamsize>(row.length));
    // The live row has no line end; flush so that it is seen while the run goes on.
    std::cout.flush();
}

void reset_output() {
    firstsample = true;
    firstoutput = true;
}
