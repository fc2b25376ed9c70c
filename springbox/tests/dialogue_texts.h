// The fixed texts of springbox's terminal and results file, for the tests and the fuzz targets.
#ifndef SPRINGBOX_TESTS_DIALOGUE_TEXTS_H
#define SPRINGBOX_TESTS_DIALOGUE_TEXTS_H

#include <string>

namespace test_support {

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

// What follows a command line that was taken: the empty line below it, then the stars.
const std::string TAKEN = "\n\n" + STARS + "\n";

// A message of the command language as the dialogue frames it.
inline std::string framed(const std::string& message) { return "\n******* " + message + " *******\n\n"; }
const std::string BEGIN_FRAMED = framed("Begin experiment.");

const std::string BANNER = "Varno 2020 - Experiment 2";
const std::string COLUMN_HEADER = "| Time (s) | Force (N) | Accel (m/s^2) |";
const std::string ERASE(40, '\b');
const std::string OK_SENTENCE = "Experiment ended successfully.";
const std::string COLLISION_SENTENCE = "Masses and/or the box collided. Experiment ended.";

}  // namespace test_support

#endif
