// process_inputline on any bytes as one command line. The first byte chooses whether a block is already
// open (the sequence then ends with an open "repeat"); the rest is the line. The sequence that results is
// listed and then played with every step cut to 0 ms, so the run expands the repeat blocks and writes the
// results file and the live row without simulating any time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "input.h"
#include "main.h"
#include "output.h"
#include "sequence_check.h"
#include "simulation.h"
#include "stream_capture.h"

using fuzz::check;

namespace {

SequenceAction step(ActionType type, double acceleration, int duration, int sampling_time, int repeat_times) {
    SequenceAction action;
    action.type = type;
    action.acceleration = acceleration;
    action.duration = duration;
    action.sampling_time = sampling_time;
    action.repeat_times = repeat_times;
    return action;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        lines.push_back(line);
    }
    return lines;
}

bool starts_with(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The listing: the heading, one line per step except the end markers, indented by the block they stand
// in, and an empty line.
void check_listing(const std::vector<SequenceAction>& sequence) {
    const std::string text = fuzz::listing(sequence, true);
    check(ends_with(text, "\n\n"));
    const std::vector<std::string> lines = lines_of(text);
    check(!lines.empty() && lines.front() == "Current experiment sequence:" && lines.back().empty());
    std::size_t next = 1;
    bool in_repeat = false;
    for (const SequenceAction& action : sequence) {
        if (action.type == END_REPEAT) {
            in_repeat = false;
            continue;
        }
        check(next + 1 < lines.size());
        const std::string& line = lines[next++];
        if (action.type == REPEAT) {
            check(line == "  Repeat " + std::to_string(action.repeat_times) + " times:");
            in_repeat = true;
            continue;
        }
        const std::string indent = in_repeat ? "    " : "  ";
        const std::string text_start =
            action.type == ACCELERATE ? "Accelerate the box with a = " : "Change sampling";
        check(starts_with(line, indent + text_start) && ends_with(line, " seconds."));
    }
    check(next + 1 == lines.size());
}

// Plays the sequence with 0-ms steps: no time passes, so the results file holds its header, one row at
// 0.00 s with the last commanded acceleration, and the closing sentence.
void check_run(std::vector<SequenceAction> sequence) {
    double last_acceleration = 0.0;
    for (SequenceAction& action : sequence) {
        if (action.type == ACCELERATE) {
            action.duration = 0;
            last_acceleration = action.acceleration;
        }
    }
    std::stringbuf file_text;
    std::ofstream file;
    file.std::ios::rdbuf(&file_text);
    Simulation sim = initialize();
    SimulationStatus status;
    std::string terminal;
    {
        const test_common::CoutCapture capture;
        status = simulate_sequence(sequence, sim, 1e-4, file, false);
        terminal = capture.str();
    }
    check(status == STATUS_OK);

    char acceleration[64];
    std::snprintf(acceleration, sizeof acceleration, "%+13.2f |", last_acceleration);
    const std::string header =
        test_support::BANNER + "\n\n" + fuzz::listing(sequence, false) + test_support::COLUMN_HEADER + "\n";
    const std::string text = file_text.str();
    check(starts_with(text, header));
    const std::string rest = text.substr(header.size());
    const std::string ending = std::string(acceleration) + "\n\nExperiment ended successfully.";
    check(starts_with(rest, "|     0.00 | ") && ends_with(rest, ending) && lines_of(rest).size() == 3);
    check(starts_with(terminal, test_support::COLUMN_HEADER + "\n|     0.00 | "));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool open_before = (data[0] & 1) != 0;
    std::vector<SequenceAction> before = {step(ACCELERATE, -0.4, 1500, 0, 0)};
    if (open_before) {
        before.push_back(step(REPEAT, 0.0, 0, 0, 10));
    }
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<SequenceAction> sequence = before;
    bool repeat_open = open_before;
    const InputLineStatus status = process_inputline(sequence, repeat_open, line);
    check(status >= INPUT_OK && status <= INPUT_END_REPEAT_OUTSIDE);
    fuzz::check_appended(before, sequence, open_before, repeat_open);
    // A line without any space is one token: it appends at most one step ("endrepeat") and reads no number
    // after itself.
    if (line.find(' ') == std::string::npos) {
        check(sequence.size() <= before.size() + 1);
    }

    check_listing(sequence);
    check_run(sequence);
    return 0;
}
