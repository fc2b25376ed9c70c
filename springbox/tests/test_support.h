// Helpers shared by the springbox tests: sequence steps, the dialogue's fixed texts, running the built
// program, and reading the results-table rows and the live terminal rows.
#ifndef SPRINGBOX_TESTS_TEST_SUPPORT_H
#define SPRINGBOX_TESTS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "sequence_action.h"
#include "simulation.h"

namespace test_support {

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

// The dialogue's fixed texts.
const std::string HELP =
    "Enter \"(duration in s) (acceleration in m/s^2)\" (e.g. \"1.5 -0.4\") to add to sequence. "
    "(Max acceleration: 30 m/s^2)\n"
    "Enter \"repeat (number of times)\" (e.g. \"repeat 10\") to repeat actions.\n"
    "Enter \"endrepeat\" to end repeating actions.\n"
    "Enter \"sample (time in s)\" (e.g. \"sample 0.4\") to change sampling time for the output file. "
    "(Default: 0.01 s)\n"
    "Enter \"begin\" to start the experiment.\n"
    "Enter \"quit\" to exit the program.\n"
    "You can write multiple instructions on the same line (e.g. \"1.5 -0.4 repeat 10 1.5 0.4 endrepeat\").\n";
const std::string NAME_PROMPT =
    "Enter name for output file (e.g. \"results\"). You should use Latin letters and numbers because some "
    "special characters are not allowed.\n";
const std::string STARS = "********************************";

const std::string BANNER = "Varno 2020 - Experiment 2";
const std::string COLUMN_HEADER = "| Time (s) | Force (N) | Accel (m/s^2) |";
const std::string ERASE(40, '\b');
const std::string OK_SENTENCE = "Experiment ended successfully.";
const std::string COLLISION_SENTENCE = "Masses and/or the box collided. Experiment ended.";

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

// Times printed for the rows from `from` to `to` ms (inclusive) in steps of `step` ms.
inline std::vector<std::string> times(int from, int to, int step) {
    std::vector<std::string> result;
    for (int t = from; t <= to; t += step) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", t / 1000.0);
        result.push_back(text);
    }
    return result;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A results file cut into its parts.
struct ResultsFile {
    std::string header;    // banner, empty line, listing and column header, each line with its line end
    std::vector<Row> rows;
    std::string ending;    // what follows the last row's line end
    bool well_formed = false;
};

// Splits a results file: the header up to and including the column header line, then rows until the first
// line that is not a row; that line and everything after it are the ending.
inline ResultsFile split_results(const std::string& text) {
    ResultsFile file;
    const std::string marker = COLUMN_HEADER + "\n";
    const std::size_t header_end = text.find(marker);
    if (header_end == std::string::npos) {
        return file;
    }
    file.header = text.substr(0, header_end + marker.size());
    std::size_t position = header_end + marker.size();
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
    const std::string marker = COLUMN_HEADER + "\n";
    const std::size_t start = text.find(marker);
    if (start == std::string::npos) {
        return live;
    }
    std::size_t position = start + marker.size();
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

// The directory for scratch files: $TMPDIR when it is set, otherwise /tmp.
inline std::filesystem::path temp_dir() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

// A new empty directory in temp_dir(), removed with everything in it when the object goes.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix) {
        std::string templ = (temp_dir() / (prefix + "_XXXXXX")).string();
        if (mkdtemp(templ.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + templ);
        }
        path_ = templ;
    }
    ScratchDir(ScratchDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ScratchDir& operator=(ScratchDir&&) = delete;
    ~ScratchDir() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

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
    std::ostringstream terminal;
    std::streambuf* saved = std::cout.rdbuf(terminal.rdbuf());
    SimulationStatus status;
    {
        std::ofstream file(path);
        status = simulate_sequence(sequence, sim, 1e-4, file, false);
    }
    std::cout.rdbuf(saved);
    return {status, read_file(path), terminal.str()};
}

#ifdef SPRINGBOX_PATH
struct Session {
    int status;
    std::string out;
    std::string err;
    ScratchDir dir;  // where the program ran, with the files it left; removed with the session
};

// Runs the built springbox in a new empty directory, after the shell commands in setup, with input as its
// standard input; a time limit makes a hang fail instead of blocking.
inline Session run_program(const std::string& input, const std::string& setup = "") {
    namespace fs = std::filesystem;
    ScratchDir dir("springbox_program");
    const std::string base = dir.path().string();
    const fs::path in = base + ".in", out = base + ".out", err = base + ".err";
    std::ofstream(in, std::ios::binary) << input;
    const std::string command = "cd '" + base + "' && " + setup + "timeout 60 '" SPRINGBOX_PATH "' < '" +
                                in.string() + "' > '" + out.string() + "' 2> '" + err.string() + "'";
    const int raw = std::system(command.c_str());
    Session session{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out), read_file(err), std::move(dir)};
    fs::remove(in);
    fs::remove(out);
    fs::remove(err);
    return session;
}
#endif

}  // namespace test_support

#endif
