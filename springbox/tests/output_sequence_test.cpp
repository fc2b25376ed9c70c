// Sequence listing in plain English.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "output.h"
#include "test_support.h"

using namespace test_support;

namespace {

// One step list and the exact text it must produce. Durations and sampling times are held in
// milliseconds but listed in seconds with two decimals, so 1500 appears as 1.50.
struct ListingCase {
    const char* name;
    std::vector<SequenceAction> sequence;
    // Selects the heading: true gives "Current experiment sequence:", false gives "Experiment
    // sequence:". The lines below it are the same either way, as the first two cases show.
    bool current;
    std::string expected;
};

// A repeat step indents what follows by two more spaces until its end step, which prints no line
// of its own; a block left open stays indented to the end of the listing. Every listing closes
// with a blank line, even an empty one. In the last case 0.125 is exactly halfway in binary and
// goes to the even digit, +0.12, while -29.999 becomes -30.00.
const ListingCase LISTING_CASES[] = {
    {"help example then sample 0.4",
     {accelerate(1500, -0.4), repeat(10), accelerate(1500, 0.4), end_repeat(), sample_every(400)},
     true,
     "Current experiment sequence:\n"
     "  Accelerate the box with a = -0.40 m/s^2 for 1.50 seconds.\n"
     "  Repeat 10 times:\n"
     "    Accelerate the box with a = +0.40 m/s^2 for 1.50 seconds.\n"
     "  Change sampling time to every 0.40 seconds.\n"
     "\n"},
    {"same sequence in a results file",
     {accelerate(1500, -0.4), repeat(10), accelerate(1500, 0.4), end_repeat(), sample_every(400)},
     false,
     "Experiment sequence:\n"
     "  Accelerate the box with a = -0.40 m/s^2 for 1.50 seconds.\n"
     "  Repeat 10 times:\n"
     "    Accelerate the box with a = +0.40 m/s^2 for 1.50 seconds.\n"
     "  Change sampling time to every 0.40 seconds.\n"
     "\n"},
    {"empty, dialogue", {}, true, "Current experiment sequence:\n\n"},
    {"empty, file", {}, false, "Experiment sequence:\n\n"},
    {"open block at the end",
     {accelerate(1000, 2), repeat(3), accelerate(500, -1), sample_every(20)},
     true,
     "Current experiment sequence:\n"
     "  Accelerate the box with a = +2.00 m/s^2 for 1.00 seconds.\n"
     "  Repeat 3 times:\n"
     "    Accelerate the box with a = -1.00 m/s^2 for 0.50 seconds.\n"
     "    Change sampling time to every 0.02 seconds.\n"
     "\n"},
    {"empty block, then zero step",
     {repeat(2), end_repeat(), accelerate(0, 0)},
     true,
     "Current experiment sequence:\n"
     "  Repeat 2 times:\n"
     "  Accelerate the box with a = +0.00 m/s^2 for 0.00 seconds.\n"
     "\n"},
    {"largest values",
     {accelerate(10000000, 30), accelerate(10000000, -30), sample_every(1000000), repeat(1000),
      sample_every(10), end_repeat()},
     false,
     "Experiment sequence:\n"
     "  Accelerate the box with a = +30.00 m/s^2 for 10000.00 seconds.\n"
     "  Accelerate the box with a = -30.00 m/s^2 for 10000.00 seconds.\n"
     "  Change sampling time to every 1000.00 seconds.\n"
     "  Repeat 1000 times:\n"
     "    Change sampling time to every 0.01 seconds.\n"
     "\n"},
    {"acceleration stored unrounded, printed to two decimals",
     {accelerate(10, 0.125), accelerate(20, -29.999)},
     true,
     "Current experiment sequence:\n"
     "  Accelerate the box with a = +0.12 m/s^2 for 0.01 seconds.\n"
     "  Accelerate the box with a = -30.00 m/s^2 for 0.02 seconds.\n"
     "\n"},
};

TEST(OutputSequence, TableOfListings) {
    for (const ListingCase& c : LISTING_CASES) {
        // Names the failing case in the report, since all of them share one assertion.
        SCOPED_TRACE(c.name);
        std::ostringstream stream;
        output_sequence(c.sequence, stream, c.current);
        // The whole text is compared at once, so a stray space or a missing line end also fails.
        EXPECT_EQ(stream.str(), c.expected);
    }
}

// The unknown step stands between a repeat and an acceleration, so the expected text proves three
// things: it adds no line, it leaves the block's indentation alone, and the steps after it are
// still listed.
TEST(OutputSequence, UnknownKindWritesNothing) {
    SequenceAction unknown;
    unknown.type = static_cast<ActionType>(7);
    std::ostringstream stream;
    output_sequence({repeat(4), unknown, accelerate(100, 1)}, stream, true);
    EXPECT_EQ(stream.str(),
              "Current experiment sequence:\n"
              "  Repeat 4 times:\n"
              "    Accelerate the box with a = +1.00 m/s^2 for 0.10 seconds.\n"
              "\n");
}

}  // namespace
