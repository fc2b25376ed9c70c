// springbox's input: noise values, reading and checking command lines into a sequence, the name prompt.
#include "input.h"

#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>

#include "number_text.h"
#include "output.h"

double error(double sigma, std::mt19937& engine) {
    // A normal distribution needs a positive deviation. For zero noise one value is still drawn, from the
    // unit distribution, so the engine advances exactly as for any other deviation.
    if (sigma == 0.0) {
        std::normal_distribution<double> unit(0.0, 1.0);
        unit(engine);
        return 0.0;
    }
    std::normal_distribution<double> distribution(0.0, sigma);
    return distribution(engine);
}

double error(double sigma) {
    // Seeded once, on the first call, from the low 32 bits of the wall-clock microseconds.
    static std::mt19937 generator(
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count()));
    return error(sigma, generator);
}

const std::vector<std::string> INPUT_LINE_STATUS_MESSAGES = {
    "Everything is OK.",
    "Begin experiment.",
    "Quitting the program.",
    "Invalid entry. Please try again.",
    "Acceleration is out of range. Please try again.",
    "Duration is out of range. Please try again.",
    "Sampling time is out of range. Please try again.",
    "Number of repeat times is out of range. Please try again.",
    "Cannot repeat actions inside another repeat. Please try again.",
    "Cannot end repeat outside repeat. Please try again.",
};

namespace {

// Cuts the line at every space and nowhere else: empty pieces between spaces are tokens,
// an empty piece after the last space is not.
std::vector<std::string> split_at_spaces(const std::string& line) {
    std::vector<std::string> tokens;
    std::istringstream stream(line);
    std::string token;
    while (std::getline(stream, token, ' ')) {
        tokens.push_back(token);
    }
    return tokens;
}

// Reads a number as one formatted extraction of a double from a stream holding only this token does
// in the "C" locale with the GNU C++ library, whichever C++ library the program is built with: leading
// whitespace is skipped, the number text must be read by strtod in full, and whatever follows it inside
// the token is ignored. Values beyond double range are refused, as are infinities and not-a-number,
// whose words are no number text anyway.
bool read_double(const std::string& token, double& value) {
    std::size_t start = 0;
    while (start < token.size() && std::isspace(static_cast<unsigned char>(token[start]))) {
        ++start;
    }
    const std::string text = token.substr(start, number_end(token, start) - start);
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(value);
}

// A whole number in base 10 as the stream extraction of an int reads it: leading whitespace skipped,
// optional sign, digits, anything after them ignored; a value beyond int range is refused (strtoll
// gives its own limits for a value beyond long long, and those lie outside int range too).
bool read_int(const std::string& token, int& value) {
    const char* const begin = token.c_str();
    char* end = nullptr;
    const long long number = std::strtoll(begin, &end, 10);
    if (end == begin || number < INT_MIN || number > INT_MAX) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

// Seconds to whole milliseconds, rounded to a multiple of 10 (halves away from zero).
int to_milliseconds(double seconds) { return static_cast<int>(std::round((seconds * 1000) / 10)) * 10; }

const char* const SEPARATOR = "********************************";

const char* const HELP_TEXT[] = {
    "Enter \"(duration in s) (acceleration in m/s^2)\" (e.g. \"1.5 -0.4\") to add to sequence. "
    "(Max acceleration: 30 m/s^2)",
    "Enter \"repeat (number of times)\" (e.g. \"repeat 10\") to repeat actions.",
    "Enter \"endrepeat\" to end repeating actions.",
    "Enter \"sample (time in s)\" (e.g. \"sample 0.4\") to change sampling time for the output file. "
    "(Default: 0.01 s)",
    "Enter \"begin\" to start the experiment.",
    "Enter \"quit\" to exit the program.",
    "You can write multiple instructions on the same line (e.g. \"1.5 -0.4 repeat 10 1.5 0.4 endrepeat\").",
};

void write_framed(InputLineStatus status) {
    std::cout << std::endl
              << "******* " << INPUT_LINE_STATUS_MESSAGES[status] << " *******" << std::endl
              << std::endl;
}

}  // namespace

InputLineStatus process_inputline(std::vector<SequenceAction>& sequence, bool& repeat_open,
                                  std::string line) {
    const std::vector<std::string> tokens = split_at_spaces(line);
    std::size_t i = 0;
    while (i < tokens.size()) {
        const std::string& token = tokens[i];
        const bool has_next = i + 1 < tokens.size();
        SequenceAction action;

        if (token.empty()) {
            ++i;
        } else if (token == "repeat") {
            if (repeat_open) {
                return INPUT_NESTED_REPEAT;
            }
            int count = 0;
            if (!has_next || !read_int(tokens[i + 1], count)) {
                return INPUT_INVALID;
            }
            if (count < 1 || count > 1000) {
                return INPUT_REPEAT_OUT_OF_RANGE;
            }
            action.type = REPEAT;
            action.repeat_times = count;
            sequence.push_back(action);
            repeat_open = true;
            i += 2;
        } else if (token == "sample") {
            double seconds = 0.0;
            if (!has_next || !read_double(tokens[i + 1], seconds)) {
                return INPUT_INVALID;
            }
            if (1000 * seconds > 1000000) {
                return INPUT_SAMPLING_OUT_OF_RANGE;
            }
            // No lower bound: anything that comes to 0 ms or less means the shortest interval.
            // A value of 0 s or less converts to 0 ms or less anyway, so it skips the int conversion.
            int sampling_time = seconds > 0 ? to_milliseconds(seconds) : 0;
            if (sampling_time <= 0) {
                sampling_time = 10;
            }
            action.type = SAMPLE;
            action.sampling_time = sampling_time;
            sequence.push_back(action);
            i += 2;
        } else if (token == "endrepeat") {
            if (!repeat_open) {
                return INPUT_END_REPEAT_OUTSIDE;
            }
            repeat_open = false;
            action.type = END_REPEAT;
            sequence.push_back(action);
            ++i;
        } else if (token == "begin") {
            return INPUT_BEGIN;
        } else if (token == "quit") {
            return INPUT_QUIT;
        } else {
            // A duration in seconds, then an acceleration; the duration's range comes before the
            // presence of the acceleration.
            double seconds = 0.0;
            if (!read_double(token, seconds)) {
                return INPUT_INVALID;
            }
            if (1000 * seconds > 10000000 || seconds < 0) {
                return INPUT_DURATION_OUT_OF_RANGE;
            }
            double acceleration = 0.0;
            if (!has_next || !read_double(tokens[i + 1], acceleration)) {
                return INPUT_INVALID;
            }
            if (acceleration < -30 || acceleration > 30) {
                return INPUT_ACCELERATION_OUT_OF_RANGE;
            }
            action.type = ACCELERATE;
            action.acceleration = acceleration;
            action.duration = to_milliseconds(seconds);
            sequence.push_back(action);
            i += 2;
        }
    }
    return INPUT_OK;
}

InputData::InputData() : quit(false) {}

InputData get_input() {
    InputData data;
    data.quit = false;
    bool repeat_open = false;
    for (;;) {
        if (!data.sequence.empty()) {
            output_sequence(data.sequence, std::cout, true);
        }
        for (const char* help_line : HELP_TEXT) {
            std::cout << help_line << std::endl;
        }

        std::string line;
        if (!std::getline(std::cin, line)) {
            // Standard input has ended: nothing more can be entered, so leave as "quit" does.
            data.quit = true;
            return data;
        }
        std::cout << std::endl;

        const InputLineStatus status = process_inputline(data.sequence, repeat_open, line);
        if (status == INPUT_OK) {
            std::cout << std::endl << SEPARATOR << std::endl;
        } else if (status == INPUT_BEGIN) {
            std::cout
                << "Enter name for output file (e.g. \"results\"). You should use Latin letters and numbers "
                   "because some special characters are not allowed."
                << std::endl;
            std::string name;
            std::getline(std::cin, name);  // at end of input the name stays empty
            if (name.empty()) {
                name = "results";
            }
            data.filename = name + ".txt";
            write_framed(INPUT_BEGIN);
            return data;
        } else if (status == INPUT_QUIT) {
            data.quit = true;
            return data;
        } else {
            write_framed(status);
        }
    }
}
