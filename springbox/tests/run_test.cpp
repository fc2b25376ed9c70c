// Runs of whole sequences against a fresh apparatus: the results file, the live rows and the pacing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "main.h"
#include "output.h"
#include "simulation.h"
#include "test_support.h"

using namespace test_support;

namespace {

// Weight of box and both masses: the force reading of the rig at rest.
const double REST_FORCE = (0.857 + 0.236 + 0.413) * 9.81;

// Runs the sequence on a fresh apparatus, unpaced (the pacing has a test of its own below).
RunOutput run(const std::vector<SequenceAction>& sequence) {
    Simulation sim = initialize();
    return run_unpaced(sequence, sim);
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct RunCase {
    const char* name;
    std::vector<SequenceAction> sequence;
    std::string listing;  // the sequence as the file header lists it
    std::vector<std::string> file_times;
    std::vector<std::string> terminal_times;
    std::string last_acceleration;  // acceleration shown by the last file row
    double first_force;             // expected force of the row at 0.00 s
};

class RunTable : public testing::TestWithParam<RunCase> {};

TEST_P(RunTable, WritesTheRowsDueAndTheClosingSentence) {
    const RunCase& c = GetParam();
    const RunOutput out = run(c.sequence);
    EXPECT_EQ(out.status, STATUS_OK);

    const ResultsFile file = split_results(out.file);
    ASSERT_TRUE(file.well_formed) << out.file;
    EXPECT_EQ(file.header, BANNER + "\n\n" + c.listing + COLUMN_HEADER + "\n");
    EXPECT_EQ(row_times(file.rows), c.file_times);
    EXPECT_EQ(file.ending, "\n" + OK_SENTENCE);  // an empty line, then the sentence without a line end
    ASSERT_FALSE(file.rows.empty());
    EXPECT_EQ(file.rows.back().acceleration, c.last_acceleration);
    EXPECT_NEAR(file.rows.front().force, c.first_force, 0.03);

    const LiveRows live = split_live_rows(out.terminal);
    ASSERT_TRUE(live.well_formed) << out.terminal;
    EXPECT_EQ(out.terminal.substr(0, COLUMN_HEADER.size() + 1), COLUMN_HEADER + "\n");
    EXPECT_EQ(row_times(live.rows), c.terminal_times);
    EXPECT_EQ(live.after, "");  // no line end after the live row
}

const std::string ACCEL_HALF_1S = "  Accelerate the box with a = +0.50 m/s^2 for 1.00 seconds.\n";
const std::string STILL_100MS = "  Accelerate the box with a = +0.00 m/s^2 for 0.10 seconds.\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, RunTable,
    testing::Values(
        RunCase{"one_second",
                {accelerate(1000, 0.5)},
                "Experiment sequence:\n" + ACCEL_HALF_1S + "\n",
                times(0, 1000, 10),
                times(0, 1000, 50),
                "+0.50",
                REST_FORCE + 0.857 * 0.5},
        RunCase{"empty", {}, "Experiment sequence:\n\n", {"0.00"}, {"0.00"}, "+0.00", REST_FORCE},
        RunCase{"sample_only",
                {sample_every(500)},
                "Experiment sequence:\n  Change sampling time to every 0.50 seconds.\n\n",
                {"0.00"},
                {"0.00"},
                "+0.00",
                REST_FORCE},
        RunCase{"sampling_30ms",
                {sample_every(30), accelerate(100, 0)},
                "Experiment sequence:\n  Change sampling time to every 0.03 seconds.\n" + STILL_100MS + "\n",
                {"0.00", "0.03", "0.06", "0.09"},
                {"0.00", "0.05", "0.10"},
                "+0.00",
                REST_FORCE},
        RunCase{"repeat_three",
                {repeat(3), accelerate(100, 1), accelerate(100, -1), end_repeat()},
                "Experiment sequence:\n  Repeat 3 times:\n"
                "    Accelerate the box with a = +1.00 m/s^2 for 0.10 seconds.\n"
                "    Accelerate the box with a = -1.00 m/s^2 for 0.10 seconds.\n\n",
                times(0, 600, 10),
                times(0, 600, 50),
                "-1.00",
                REST_FORCE + 0.857},
        RunCase{"open_repeat",
                {accelerate(100, 0), repeat(2), accelerate(100, 0.2)},
                "Experiment sequence:\n" + STILL_100MS +
                    "  Repeat 2 times:\n"
                    "    Accelerate the box with a = +0.20 m/s^2 for 0.10 seconds.\n\n",
                times(0, 300, 10),
                times(0, 300, 50),
                "+0.20",
                REST_FORCE},
        RunCase{"sampling_change_midway",
                {accelerate(100, 0), sample_every(40), accelerate(100, 0)},
                "Experiment sequence:\n" + STILL_100MS + "  Change sampling time to every 0.04 seconds.\n" +
                    STILL_100MS + "\n",
                // rows every 10 ms up to 0.09 s, then 40 ms after the last one
                concat(times(0, 90, 10), {"0.13", "0.17"}),
                times(0, 200, 50),
                "+0.00",
                REST_FORCE},
        RunCase{"end_between_marks",
                {accelerate(120, 0)},
                "Experiment sequence:\n" +
                    std::string("  Accelerate the box with a = +0.00 m/s^2 for 0.12 seconds.\n\n"),
                times(0, 120, 10),
                times(0, 100, 50),
                "+0.00",
                REST_FORCE}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(Run, AccelerationOfTheStepThatBeginsAtABoundary) {
    const RunOutput out = run({accelerate(1000, 1), accelerate(1000, -1)});
    const ResultsFile file = split_results(out.file);
    ASSERT_EQ(file.rows.size(), 201u);
    EXPECT_EQ(file.rows[99].acceleration, "+1.00");
    EXPECT_EQ(file.rows[100].time, "1.00");
    EXPECT_EQ(file.rows[100].acceleration, "-1.00");
    EXPECT_EQ(file.rows[200].acceleration, "-1.00");
}

TEST(Run, ForceAtRestIsTheWeightOfTheRig) {
    const RunOutput out = run({accelerate(200, 0)});
    const ResultsFile file = split_results(out.file);
    ASSERT_EQ(file.rows.size(), 21u);
    for (const Row& row : file.rows) {
        EXPECT_NEAR(row.force, REST_FORCE, 0.03) << row.time;
        EXPECT_EQ(row.acceleration, "+0.00");
    }
}

TEST(Run, ACollisionEndsTheRunInItsMillisecond) {
    // The millisecond in which the apparatus, stepped on its own, first reports a collision.
    Simulation probe = initialize();
    probe.update_acceleration(-10);
    int collision_ms = -1;
    SimulationStatus expected = STATUS_OK;
    for (int ms = 0; ms < 1000 && expected == STATUS_OK; ++ms) {
        for (int i = 0; i < 10 && expected == STATUS_OK; ++i) {
            expected = probe.simulate(0.001 / 10);
        }
        collision_ms = ms;
    }
    ASSERT_EQ(expected, MASS2_HIT_BOX);
    ASSERT_LT(collision_ms, 300);

    const RunOutput out = run({accelerate(1000, -10)});
    EXPECT_EQ(out.status, MASS2_HIT_BOX);
    const ResultsFile file = split_results(out.file);
    ASSERT_TRUE(file.well_formed);
    EXPECT_EQ(row_times(file.rows), times(0, collision_ms / 10 * 10, 10));
    EXPECT_EQ(file.ending, "\n" + COLLISION_SENTENCE);
    const LiveRows live = split_live_rows(out.terminal);
    EXPECT_EQ(row_times(live.rows), times(0, collision_ms / 50 * 50, 50));
}

// A step that rounds to no sub-step per millisecond would let time pass with the rig frozen; 2 ms is the
// longest that still gives one.
TEST(Run, AStepThatGivesNoSubStepStopsAtTheAssertion) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const double dt : {0.0021, 0.0, -1e-4}) {
        SCOPED_TRACE(dt);
        Simulation sim = initialize();
        std::ofstream file;
        EXPECT_DEATH(simulate_sequence({accelerate(10, 0.5)}, sim, dt, file, false),
                     "simulation.*count >= 1");
    }
    Simulation sim = initialize();
    std::ofstream file;
    {
        const CoutCapture terminal;
        EXPECT_EQ(simulate_sequence({accelerate(10, 0.5)}, sim, 0.002, file, false), STATUS_OK);
    }
    EXPECT_GT(sim.box.velocity, 0.0);
}

// Records the moment of every flush of the stream, with how much had been written by then.
class TimedBuffer : public std::stringbuf {
public:
    std::vector<std::pair<std::size_t, std::chrono::steady_clock::time_point>> syncs;

protected:
    int sync() override {
        syncs.emplace_back(str().size(), std::chrono::steady_clock::now());
        return 0;
    }
};

TEST(Run, NoLiveRowBeforeItsTimeHasPassed) {
    Simulation sim = initialize();
    TimedBuffer terminal;
    const auto start = std::chrono::steady_clock::now();
    {
        const test_common::Redirect redirect(std::cout, &terminal);
        std::ofstream file;  // not opened: the rows go nowhere, only the live rows are looked at
        simulate_sequence({accelerate(400, 0.5)}, sim, 1e-4, file);
    }

    // Each live row is flushed as it is written; the row for time t may not appear before t ms. The row at
    // the end of the sequence is written without waiting, so only the rows before it are bound.
    const std::string text = terminal.str();
    std::vector<std::pair<double, double>> written;  // (due ms, elapsed ms)
    for (const auto& [length, when] : terminal.syncs) {
        Row row;
        if (length < 40 || !parse_row(text.substr(length - 40, 40), row)) {
            continue;
        }
        written.emplace_back(std::stod(row.time) * 1000.0,
                             std::chrono::duration<double, std::milli>(when - start).count());
    }
    ASSERT_EQ(written.size(), 9u);  // 0.00 to 0.40 s
    for (std::size_t i = 0; i + 1 < written.size(); ++i) {
        EXPECT_GE(written[i].second, written[i].first) << "row due at " << written[i].first << " ms";
    }
}

}  // namespace
