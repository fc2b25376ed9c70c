// The input dialogue end to end on standard input and output, run in-process.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "input.h"
#include "test_support.h"

using namespace test_support;

namespace {

// What follows a command line that failed: the empty line below it, then the framed message.
std::string failed(const std::string& message) { return "\n" + framed(message); }
// What the terminal shows after a line that reaches "begin" or "quit": the empty line alone,
// without the stars of TAKEN and without a listing.
const std::string BEGIN_OR_QUIT = "\n";

// The steps bring their own indentation and line ends; the last newline makes the empty line below
// the list. An empty sequence gets no listing at all, so those cases leave this out instead of
// passing "".
std::string listing(const std::string& steps) { return "Current experiment sequence:\n" + steps + "\n"; }

// Indented for the top level. Inside a repeat the same step has four spaces, so the block case
// spells it out.
const std::string STEP_1_2 = "  Accelerate the box with a = +2.00 m/s^2 for 1.00 seconds.\n";

struct DialogueCase {
    const char* name;
    std::string input;
    std::string expected_output;
    // Also true when the input ends at the command prompt, but false when it ends at the name
    // prompt, where the run goes ahead with results.txt.
    bool quit;
    std::string filename;
    // Entries in the sequence, with repeat and endrepeat counted: "repeat 5", "1 2", "endrepeat"
    // make 3. Steps after "begin" on its line are dropped, so "repeat 2 1 2 begin 3 4" makes 2.
    std::size_t steps;
};

// Each expected text starts with HELP and has it again after every command line that does not
// begin or quit, even when the input then ends.
const DialogueCase DIALOGUE_CASES[] = {
    {"error line keeps its earlier steps", "1 2 x\nquit\n",
     HELP + failed("Invalid entry. Please try again.") + listing(STEP_1_2) + HELP + BEGIN_OR_QUIT, true, "",
     1},
    {"block over two lines", "repeat 5\n1 2 endrepeat\nbegin\nrun 1\n",
     HELP + TAKEN + listing("  Repeat 5 times:\n") + HELP + TAKEN +
         listing("  Repeat 5 times:\n    Accelerate the box with a = +2.00 m/s^2 for 1.00 seconds.\n") +
         HELP + BEGIN_OR_QUIT + NAME_PROMPT + BEGIN_FRAMED,
     false, "run 1.txt", 3},
    {"empty command line, then begin with an empty name", "\nbegin\n\n",
     HELP + TAKEN + HELP + BEGIN_OR_QUIT + NAME_PROMPT + BEGIN_FRAMED, false, "results.txt", 0},
    {"name with .txt", "begin\ndata.txt\n", HELP + BEGIN_OR_QUIT + NAME_PROMPT + BEGIN_FRAMED, false,
     "data.txt.txt", 0},
    {"steps before begin, open block, no listing before the prompt", "repeat 2 1 2 begin 3 4\nx\n",
     HELP + BEGIN_OR_QUIT + NAME_PROMPT + BEGIN_FRAMED, false, "x.txt", 2},
    {"other messages", "endrepeat\nrepeat 2 repeat 3\nquit\n",
     HELP + failed("Cannot end repeat outside repeat. Please try again.") + HELP +
         failed("Cannot repeat actions inside another repeat. Please try again.") +
         listing("  Repeat 2 times:\n") + HELP + BEGIN_OR_QUIT,
     true, "", 1},
    {"out-of-range messages", "1 31\n-1 2\nsample 1001\nrepeat 0\nquit\n",
     HELP + failed("Acceleration is out of range. Please try again.") + HELP +
         failed("Duration is out of range. Please try again.") + HELP +
         failed("Sampling time is out of range. Please try again.") + HELP +
         failed("Number of repeat times is out of range. Please try again.") + HELP + BEGIN_OR_QUIT,
     true, "", 0},
    {"quit first", "quit\n", HELP + BEGIN_OR_QUIT, true, "", 0},
    {"end of input at once", "", HELP, true, "", 0},
    {"end of input after a line", "1 2\n", HELP + TAKEN + listing(STEP_1_2) + HELP, true, "", 1},
    {"last line without newline", "1 2", HELP + TAKEN + listing(STEP_1_2) + HELP, true, "", 1},
    {"end of input at the name prompt", "1 2 begin\n", HELP + BEGIN_OR_QUIT + NAME_PROMPT + BEGIN_FRAMED,
     false, "results.txt", 1},
    {"begin without newline", "begin", HELP + BEGIN_OR_QUIT + NAME_PROMPT + BEGIN_FRAMED, false,
     "results.txt", 0},
};

// Runs get_input with std::cin reading input and std::cout captured.
InputData run_dialogue(const std::string& input, std::string& output) {
    // Named locals, so that both last until get_input has returned; unnamed temporaries would be
    // gone at the end of their own statement.
    const CinFeed in(input);
    const CoutCapture out;
    InputData data = get_input();
    output = out.str();
    return data;
}

TEST(GetInput, Sessions) {
    for (const DialogueCase& c : DIALOGUE_CASES) {
        // All sessions share one test, so a failure needs the name to tell which one it was.
        SCOPED_TRACE(c.name);
        std::string output;
        const InputData data = run_dialogue(c.input, output);
        EXPECT_EQ(output, c.expected_output);
        EXPECT_EQ(data.quit, c.quit);
        EXPECT_EQ(data.filename, c.filename);
        EXPECT_EQ(data.sequence.size(), c.steps);
    }
}

TEST(GetInput, ReturnsTheSequenceAsEntered) {
    std::string output;
    const InputData data = run_dialogue("repeat 3 0.125 -1.5\nsample 0\nbegin\n\n", output);
    // ASSERT, because the indexing below would run past the end of a shorter sequence.
    ASSERT_EQ(data.sequence.size(), 3u);
    EXPECT_EQ(data.sequence[0].type, REPEAT);
    EXPECT_EQ(data.sequence[0].repeat_times, 3);
    EXPECT_EQ(data.sequence[1].type, ACCELERATE);
    // In ms: 0.125 s is 125, stored as 130, a multiple of 10.
    EXPECT_EQ(data.sequence[1].duration, 130);
    EXPECT_EQ(data.sequence[1].acceleration, -1.5);
    EXPECT_EQ(data.sequence[2].type, SAMPLE);
    // A sampling time of 0 is accepted but stored as 10 ms.
    EXPECT_EQ(data.sequence[2].sampling_time, 10);
    EXPECT_EQ(data.filename, "results.txt");
}

TEST(InputData, StartsEmpty) {
    // No initializer here, so quit must get its false from InputData itself.
    const InputData data;
    EXPECT_TRUE(data.sequence.empty());
    EXPECT_TRUE(data.filename.empty());
    EXPECT_FALSE(data.quit);
}

}  // namespace
