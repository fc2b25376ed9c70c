// Repeat blocks are played in place, as often as they repeat: a run with a block gives the same results as
// the run of its steps written out, and a sequence that breaks the rules about repeat markers stops the
// program through an assertion.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "main.h"
#include "simulation.h"
#include "test_support.h"

using namespace test_support;

namespace {

struct Played {
    SimulationStatus status;
    Simulation sim;
    ResultsFile file;
    LiveRows live;
};

// Plays the sequence on a fresh apparatus, without pacing, with the terminal captured.
Played play(const std::vector<SequenceAction>& sequence) {
    Simulation sim = initialize();
    const RunOutput out = run_unpaced(sequence, sim);
    return {out.status, sim, split_results(out.file), split_live_rows(out.terminal)};
}

// Time and acceleration of each row: the force carries fresh noise in every run.
std::vector<std::string> without_force(const std::vector<Row>& rows) {
    std::vector<std::string> result;
    for (const Row& row : rows) {
        result.push_back(row.time + " " + row.acceleration);
    }
    return result;
}

struct RepeatCase {
    const char* name;
    std::vector<SequenceAction> with_blocks;
    std::vector<SequenceAction> written_out;
};

TEST(RepeatPlay, ABlockPlaysLikeItsStepsWrittenOut) {
    const SequenceAction a = accelerate(40, 1.5), b = accelerate(30, -2.0), s = sample_every(20);
    const RepeatCase cases[] = {
        {"three times, then a step",
         {repeat(3), a, s, b, end_repeat(), accelerate(20, 0.5)},
         {a, s, b, a, s, b, a, s, b, accelerate(20, 0.5)}},
        {"never closed",
         {accelerate(30, 0), repeat(2), accelerate(40, 0.2)},
         {accelerate(30, 0), accelerate(40, 0.2), accelerate(40, 0.2)}},
        {"zero times", {repeat(0), accelerate(50, 3), end_repeat(), accelerate(20, 1)}, {accelerate(20, 1)}},
        {"two blocks",
         {repeat(2), accelerate(10, 1), end_repeat(), repeat(3), accelerate(10, -1), end_repeat()},
         {accelerate(10, 1), accelerate(10, 1), accelerate(10, -1), accelerate(10, -1), accelerate(10, -1)}},
        {"sustained push until a collision",
         {repeat(100), accelerate(10, 10), end_repeat()},
         std::vector<SequenceAction>(100, accelerate(10, 10))},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Played blocks = play(c.with_blocks);
        const Played flat = play(c.written_out);
        ASSERT_TRUE(blocks.file.well_formed);
        ASSERT_TRUE(flat.file.well_formed);
        EXPECT_EQ(blocks.status, flat.status);
        EXPECT_EQ(without_force(blocks.file.rows), without_force(flat.file.rows));
        EXPECT_EQ(blocks.file.ending, flat.file.ending);
        EXPECT_EQ(without_force(blocks.live.rows), without_force(flat.live.rows));
        // The apparatus went through the very same steps.
        EXPECT_EQ(blocks.sim.box.position, flat.sim.box.position);
        EXPECT_EQ(blocks.sim.box.velocity, flat.sim.box.velocity);
        EXPECT_EQ(blocks.sim.mass2.position, flat.sim.mass2.position);
        EXPECT_EQ(blocks.sim.mass2.velocity, flat.sim.mass2.velocity);
        EXPECT_EQ(blocks.sim.mass3.position, flat.sim.mass3.position);
        EXPECT_EQ(blocks.sim.mass3.velocity, flat.sim.mass3.velocity);
    }
}

TEST(RepeatPlay, MarkersOutOfPlaceStopTheProgram) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // An end marker without its block is found before anything is played.
    EXPECT_DEATH(play({accelerate(10, 1), end_repeat()}), "simulation.*action.type != END_REPEAT");
    // A repeat marker inside a block reaches the step player.
    EXPECT_DEATH(play({repeat(2), accelerate(10, 1), repeat(2), end_repeat()}),
                 "simulation.*action.type != REPEAT && action.type != END_REPEAT");
}

}  // namespace
