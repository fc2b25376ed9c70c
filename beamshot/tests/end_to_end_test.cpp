#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Result {
    std::string out;
    int status;
};

// Runs the built program with `input` as its standard input (through a file, so the
// program sees a real end of input) and a time limit, so a hang fails instead of blocking.
Result run_beamshot(const std::string& input) {
    char path[] = "/tmp/beamshot_inputXXXXXX";
    int fd = mkstemp(path);
    EXPECT_NE(fd, -1);
    EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fd);
    std::string command = std::string("timeout 20 '") + BEAMSHOT_PATH + "' < " + path;
    Result run{"", -1};
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    int status = pclose(pipe);
    unlink(path);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

// Replaces the noisy numbers of each detection line by X and Y, collecting them in cm.
// Each must have exactly one decimal.
std::string without_hit_positions(const std::string& out, std::vector<std::pair<double, double>>& hits) {
    static const std::regex line(
        R"(Electron detected at \(x, y\) = \((-?[0-9]+\.[0-9])cm, (-?[0-9]+\.[0-9])cm\)\n)");
    std::string rest;
    auto last = out.cbegin();
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
        rest.append(last, (*it)[0].first);
        rest += "Electron detected at (x, y) = (Xcm, Ycm)\n";
        hits.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
        last = (*it)[0].second;
    }
    rest.append(last, out.cend());
    return rest;
}

const std::string VOLTAGE = "Beam accelerating voltage in V: ";
const std::string X = "x-coordinate of the electron beam in cm: ";
const std::string Y = "y-coordinate of the electron beam in cm: ";
const std::string BAD_VOLTAGE = "Invalid entry.  Voltage must be between 1 and 10000: ";
const std::string BAD_X = "Invalid entry.  x-coordinate must be between -20 and 20: ";
const std::string BAD_Y = "Invalid entry.  y-coordinate must be between -20 and 20: ";
const std::string SEPARATOR = "------------------------------------------------\n";
const std::string HIT = "Electron detected at (x, y) = (Xcm, Ycm)\n" + SEPARATOR;
const std::string MISS = "Electron not detected...\n" + SEPARATOR;

std::string echo(const std::string& inside) {
    return "Electron beam fired with parameters (x, y, V) = (" + inside + ")\n";
}

TEST(EndToEnd, EndOfInputAtAnyPromptEndsQuietly) {
    const std::pair<const char*, std::string> cases[] = {
        {"", VOLTAGE},
        {"\n  \n", VOLTAGE},
        {"abc\n", VOLTAGE + BAD_VOLTAGE},
        {"1000\n", VOLTAGE + X},
        {"1000\n0\n", VOLTAGE + X + Y},
        {"1000 0 30", VOLTAGE + X + Y + BAD_Y},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        Result run = run_beamshot(input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, expected);
    }
}

TEST(EndToEnd, InvalidEntriesReaskOnlyTheValueAtHand) {
    Result run = run_beamshot(
        "0\n0.5\n10001\nabc\n5cm\n-10000\nnan\n1e3\n"
        "20.5\n-20.5\nnan\nabc\n0\n"
        "-21\n21\nnan\n0\n");
    EXPECT_EQ(run.status, 0);
    std::vector<std::pair<double, double>> hits;
    EXPECT_EQ(without_hit_positions(run.out, hits),
              VOLTAGE + BAD_VOLTAGE + BAD_VOLTAGE + BAD_VOLTAGE + BAD_VOLTAGE + BAD_VOLTAGE +
                  BAD_VOLTAGE + BAD_VOLTAGE + X + BAD_X + BAD_X + BAD_X + BAD_X + Y + BAD_Y +
                  BAD_Y + BAD_Y + echo("0cm, 0cm, 1000V") + HIT + VOLTAGE);
    ASSERT_EQ(hits.size(), 1u);
    // Aim (0, 0) at 1000 V lands at about (-0.1, 0.1) cm; the aiming error has sigma 0.05 cm.
    EXPECT_NEAR(hits[0].first, -0.1, 0.45);
    EXPECT_NEAR(hits[0].second, 0.1, 0.45);
}

TEST(EndToEnd, ShotsOnOneLineAndTheNumberFormatAfterTheFirstHit) {
    // Range ends are taken; the 1 V electron is turned back long before the charge. The
    // last word has no newline after it.
    Result run = run_beamshot("1 20 -20\n1000 0 0\n10000 0 0\n50 -10 15");
    EXPECT_EQ(run.status, 0);
    std::vector<std::pair<double, double>> hits;
    const std::string prompts = VOLTAGE + X + Y;
    EXPECT_EQ(without_hit_positions(run.out, hits),
              prompts + echo("20cm, -20cm, 1V") + MISS + prompts + echo("0cm, 0cm, 1000V") + HIT +
                  prompts + echo("0.0cm, 0.0cm, 10000.0V") + HIT + prompts +
                  echo("-10.0cm, 15.0cm, 50.0V") + HIT + VOLTAGE);
    ASSERT_EQ(hits.size(), 3u);
    const std::pair<double, double> expected[] = {{-0.1, 0.1}, {-0.0, 0.0}, {-10.8, 15.9}};
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_NEAR(hits[i].first, expected[i].first, 0.45) << "shot " << i;
        EXPECT_NEAR(hits[i].second, expected[i].second, 0.45) << "shot " << i;
    }
}

}  // namespace
