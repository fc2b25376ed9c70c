// Helpers shared by the beamshot end-to-end tests: the dialogue's fixed texts and running the built program.
#ifndef BEAMSHOT_TESTS_TEST_SUPPORT_H
#define BEAMSHOT_TESTS_TEST_SUPPORT_H

#include <string>

#include "scratch.h"

namespace test_support {

const std::string VOLTAGE = "Beam accelerating voltage in V: ";
const std::string X = "x-coordinate of the electron beam in cm: ";
const std::string Y = "y-coordinate of the electron beam in cm: ";
const std::string BAD_VOLTAGE = "Invalid entry.  Voltage must be between 1 and 10000: ";
const std::string BAD_X = "Invalid entry.  x-coordinate must be between -20 and 20: ";
const std::string BAD_Y = "Invalid entry.  y-coordinate must be between -20 and 20: ";
const std::string SEPARATOR = "------------------------------------------------\n";
const std::string MISS = "Electron not detected...\n" + SEPARATOR;

using test_common::ProgramRun;

// Runs the built beamshot in a scratch directory with input as its standard input, for at most 20 s.
inline ProgramRun run_beamshot(const std::string& input) {
    const test_common::ScratchDir dir("beamshot");
    return test_common::run_program_in(dir.path(), BEAMSHOT_PATH, input, 20);
}

}  // namespace test_support

#endif
