#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

using namespace test_support;

namespace {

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

const std::string HIT = "Electron detected at (x, y) = (Xcm, Ycm)\n" + SEPARATOR;

std::string echo(const std::string& inside) {
    return "Electron beam fired with parameters (x, y, V) = (" + inside + ")\n";
}

TEST(EndToEnd, InvalidEntriesReaskOnlyTheValueAtHand) {
    ProgramRun run = run_beamshot(
        "0\n0.5\n10001\nabc\n5cm\n-10000\nnan\n1e3\n"
        "20.5\n-20.5\nnan\nabc\n0\n"
        "-21\n21\nnan\n0\n");
    EXPECT_EQ(run.status, 0);
    std::vector<std::pair<double, double>> hits;
    EXPECT_EQ(without_hit_positions(run.out, hits),
              VOLTAGE + BAD_VOLTAGE + BAD_VOLTAGE + BAD_VOLTAGE + BAD_VOLTAGE + BAD_VOLTAGE + BAD_VOLTAGE +
                  BAD_VOLTAGE + X + BAD_X + BAD_X + BAD_X + BAD_X + Y + BAD_Y + BAD_Y + BAD_Y +
                  echo("0cm, 0cm, 1000V") + HIT + VOLTAGE);
    ASSERT_EQ(hits.size(), 1u);
    // Aim (0, 0) at 1000 V lands at about (-0.1, 0.1) cm; the aiming error has sigma 0.05 cm.
    EXPECT_NEAR(hits[0].first, -0.1, 0.45);
    EXPECT_NEAR(hits[0].second, 0.1, 0.45);
}

TEST(EndToEnd, ShotsOnOneLineAndTheNumberFormatAfterTheFirstHit) {
    // Range ends are taken; the 1 V electron is turned back long before the charge. The
    // last word has no newline after it.
    ProgramRun run = run_beamshot("1 20 -20\n1000 0 0\n10000 0 0\n50 -10 15");
    EXPECT_EQ(run.status, 0);
    std::vector<std::pair<double, double>> hits;
    const std::string prompts = VOLTAGE + X + Y;
    EXPECT_EQ(without_hit_positions(run.out, hits), prompts + echo("20cm, -20cm, 1V") + MISS + prompts +
                                                        echo("0cm, 0cm, 1000V") + HIT + prompts +
                                                        echo("0.0cm, 0.0cm, 10000.0V") + HIT + prompts +
                                                        echo("-10.0cm, 15.0cm, 50.0V") + HIT + VOLTAGE);
    ASSERT_EQ(hits.size(), 3u);
    const std::pair<double, double> expected[] = {{-0.1, 0.1}, {-0.0, 0.0}, {-10.8, 15.9}};
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_NEAR(hits[i].first, expected[i].first, 0.45) << "shot " << i;
        EXPECT_NEAR(hits[i].second, expected[i].second, 0.45) << "shot " << i;
    }
}

}  // namespace
