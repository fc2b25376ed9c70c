// Helpers shared by the beamshot end-to-end tests: the dialogue's fixed texts and running the built program.
#ifndef BEAMSHOT_TESTS_TEST_SUPPORT_H
#define BEAMSHOT_TESTS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

const std::string VOLTAGE = "Beam accelerating voltage in V: ";
const std::string X = "x-coordinate of the electron beam in cm: ";
const std::string Y = "y-coordinate of the electron beam in cm: ";
const std::string BAD_VOLTAGE = "Invalid entry.  Voltage must be between 1 and 10000: ";
const std::string BAD_X = "Invalid entry.  x-coordinate must be between -20 and 20: ";
const std::string BAD_Y = "Invalid entry.  y-coordinate must be between -20 and 20: ";
const std::string SEPARATOR = "------------------------------------------------\n";

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// The directory for scratch files: $TMPDIR when it is set, otherwise /tmp.
inline std::string temp_dir() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

// Runs the built beamshot with input as its standard input (through a file, so the program sees a real end
// of input) and a time limit, so a hang fails instead of blocking. Its scratch files are removed afterwards.
inline Outcome run_beamshot(const std::string& input) {
    std::string templ = temp_dir() + "/beamshot_input_XXXXXX";
    const int fd = mkstemp(templ.data());
    EXPECT_NE(fd, -1) << templ;
    close(fd);
    const std::string base = templ;
    std::ofstream(base, std::ios::binary) << input;
    const std::string command = "timeout 20 '" BEAMSHOT_PATH "' < '" + base + "' > '" + base + ".out' 2> '" +
                                base + ".err'";
    const int raw = std::system(command.c_str());
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    Outcome run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(base + ".out"), read(base + ".err")};
    std::remove(base.c_str());
    std::remove((base + ".out").c_str());
    std::remove((base + ".err").c_str());
    return run;
}

}  // namespace test_support

#endif
