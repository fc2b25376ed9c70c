// Helpers shared by the springbox tests: sequence steps, the dialogue's fixed texts, running the built
// program, and reading the results-table rows and the live terminal rows.
#ifndef SPRINGBOX_TESTS_TEST_SUPPORT_H
#define SPRINGBOX_TESTS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "dialogue_texts.h"
#include "scratch.h"
#include "sequence_action.h"
#include "simulation.h"
#include "stream_capture.h"

namespace test_support {

using test_common::CinFeed;
using test_common::CoutCapture;
using test_common::read_file;
using test_common::ScratchDir;

inline SequenceAction accelerate(int duration_ms, double acceleration) {
    SequenceAction action;
    action.type = ACCELERATE;
    action.duration = duration_ms;
    action.acceleration = acceleration;
    return action;
}

inline SequenceAction sample_every(int ms) {
    SequenceAction action;
    action.type = SAMPLE;
    action.sampling_time = ms;
    return action;
}

inline SequenceAction repeat(int times) {
    SequenceAction action;
    action.type = REPEAT;
    action.repeat_times = times;
    return action;
}

inline SequenceAction end_repeat() {
    SequenceAction action;
    action.type = END_REPEAT;
    return action;
}

struct SampleStats {
    double mean;
    double deviation;  // sample standard deviation
};

// Mean and standard deviation of n values drawn one by one.
template <typename Draw>
SampleStats sample_stats(int n, Draw draw) {
    double sum = 0.0;
    double sum_squares = 0.0;
    for (int i = 0; i < n; ++i) {
        const double value = draw();
        sum += value;
        sum_squares += value * value;
    }
    const double mean = sum / n;
    return {mean, std::sqrt((sum_squares - n * mean * mean) / (n - 1))};
}

struct Row {
    std::string time;          // as printed, e.g. "0.05"
    double force;              // N
    std::string acceleration;  // as printed, e.g. "+0.50"
};

// Parses one 40-character row "| %8.2f | %9.2f | %+13.2f |"; returns false when the text is no such row.
inline bool parse_row(const std::string& text, Row& row) {
    static const std::regex pattern(R"(\| +(\d+\.\d\d) \| +(-?\d+\.\d\d) \| +([+-]\d+\.\d\d) \|)");
    std::smatch match;
    if (text.size() != 40 || !std::regex_match(text, match, pattern)) {
        return false;
    }
    row = Row{match[1], std::stod(match[2]), match[3]};
    return true;
}

// The times of the rows, as printed.
inline std::vector<std::string> row_times(const std::vector<Row>& rows) {
    std::vector<std::string> result;
    for (const Row& row : rows) {
        result.push_back(row.time);
    }
    return result;
}

// A number as a printf format prints it.
inline std::string printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Times printed for the rows from `from` to `to` ms (inclusive) in steps of `step` ms.
inline std::vector<std::string> times(int from, int to, int step) {
    std::vector<std::string> result;
    for (int t = from; t <= to; t += step) {
        result.push_back(printed("%.2f", t / 1000.0));
    }
    return result;
}

// Where the text after the first column header line begins, or npos when there is none.
inline std::size_t after_column_header(const std::string& text) {
    const std::string marker = COLUMN_HEADER + "\n";
    const std::size_t start = text.find(marker);
    return start == std::string::npos ? std::string::npos : start + marker.size();
}

// A results file cut into its parts.
struct ResultsFile {
    std::string header;  // banner, empty line, listing and column header, each line with its line end
    std::vector<Row> rows;
    std::string ending;  // what follows the last row's line end
    bool well_formed = false;
};

// Splits a results file: the header up to and including the column header line, then rows until the first
// line that is not a row; that line and everything after it are the ending.
inline ResultsFile split_results(const std::string& text) {
    ResultsFile file;
    std::size_t position = after_column_header(text);
    if (position == std::string::npos) {
        return file;
    }
    file.header = text.substr(0, position);
    for (;;) {
        const std::size_t line_end = text.find('\n', position);
        Row row;
        if (line_end == std::string::npos || !parse_row(text.substr(position, line_end - position), row)) {
            break;
        }
        file.rows.push_back(row);
        position = line_end + 1;
    }
    file.ending = text.substr(position);
    file.well_formed = true;
    return file;
}

// The live rows of a terminal text "header\nrow" then ("\b"x40 "row")*, plus whatever follows the last row.
struct LiveRows {
    std::vector<Row> rows;
    std::string after;
    bool well_formed = false;
};

inline LiveRows split_live_rows(const std::string& text) {
    LiveRows live;
    std::size_t position = after_column_header(text);
    if (position == std::string::npos) {
        return live;
    }
    for (bool first = true;; first = false) {
        if (!first) {
            if (text.compare(position, ERASE.size(), ERASE) != 0) {
                break;
            }
            position += ERASE.size();
        }
        Row row;
        if (!parse_row(text.substr(position, 40), row)) {
            return live;
        }
        live.rows.push_back(row);
        position += 40;
    }
    live.after = text.substr(position);
    live.well_formed = true;
    return live;
}

// What an unpaced run wrote: its final status, the results file and the terminal text.
struct RunOutput {
    SimulationStatus status;
    std::string file;
    std::string terminal;
};

// Plays the sequence on the apparatus with standard output captured and the results file in a scratch
// directory. The run is not paced to real time: what it writes is the same, only sooner.
inline RunOutput run_unpaced(const std::vector<SequenceAction>& sequence, Simulation& sim) {
    const ScratchDir dir("springbox_run");
    const std::filesystem::path path = dir.path() / "results.txt";
    std::string terminal;
    SimulationStatus status;
    {
        const CoutCapture capture;
        std::ofstream file(path);
        status = simulate_sequence(sequence, sim, 1e-4, file, false);
        terminal = capture.str();
    }
    return {status, read_file(path), terminal};
}

#ifdef SPRINGBOX_PATH
struct Session {
    int status;
    std::string out;
    std::string err;
    ScratchDir dir;  // where the program ran, with the files it left; removed with the session
};

// Runs the built springbox in a new empty directory, after the shell commands in setup, with input as its
// standard input, for at most 60 s.
inline Session run_program(const std::string& input, const std::string& setup = "") {
    ScratchDir dir("springbox_program");
    test_common::ProgramRun run = test_common::run_program_in(dir.path(), SPRINGBOX_PATH, input, 60, setup);
    return Session{run.status, std::move(run.out), std::move(run.err), std::move(dir)};
}
#endif

}  // namespace test_support

#endif
