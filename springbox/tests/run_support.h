// Helpers shared by the run and program tests: the results-table rows and the live terminal rows.
#ifndef SPRINGBOX_TESTS_RUN_SUPPORT_H
#define SPRINGBOX_TESTS_RUN_SUPPORT_H

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace run_support {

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

}  // namespace run_support

#endif
