// Command language: one line of input turned into sequence steps and a status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input.h"
#include "test_support.h"

using namespace test_support;

namespace {

struct LineCase {
    bool open_before;
    std::string line;
    InputLineStatus status;
    std::vector<SequenceAction> appended;
    bool open_after;
};

const LineCase LINE_CASES[] = {
    // The help text's example and plain forms.
    {false,
     "1.5 -0.4 repeat 10 1.5 0.4 endrepeat",
     INPUT_OK,
     {accelerate(1500, -0.4), repeat(10), accelerate(1500, 0.4), end_repeat()},
     false},
    {false,
     "1 2 sample 0.4 3 -1",
     INPUT_OK,
     {accelerate(1000, 2), sample_every(400), accelerate(3000, -1)},
     false},
    {false, "1e-2 1", INPUT_OK, {accelerate(10, 1)}, false},

    // Cutting at spaces only.
    {false, "", INPUT_OK, {}, false},
    {true, "", INPUT_OK, {}, true},
    {false, "    ", INPUT_OK, {}, false},
    {false, " 1 2", INPUT_OK, {accelerate(1000, 2)}, false},
    {false, "1 2 ", INPUT_OK, {accelerate(1000, 2)}, false},
    {false, "1 2  ", INPUT_OK, {accelerate(1000, 2)}, false},
    {false, "1.5  -0.4", INPUT_INVALID, {}, false},
    {false, "repeat  5", INPUT_INVALID, {}, false},
    {false, "sample  0.4", INPUT_INVALID, {}, false},
    {false, "1.5\t-0.4", INPUT_INVALID, {}, false},
    {false, "\t1 2", INPUT_OK, {accelerate(1000, 2)}, false},
    {false, "1 2\r", INPUT_OK, {accelerate(1000, 2)}, false},
    {false, "repeat 3\r", INPUT_OK, {repeat(3)}, true},
    {false, "begin\r", INPUT_INVALID, {}, false},
    {false, "\r", INPUT_INVALID, {}, false},

    // Steps taken before a failing token stay.
    {false, "1 2 3", INPUT_INVALID, {accelerate(1000, 2)}, false},
    {false, "repeat 3 1 2 x", INPUT_INVALID, {repeat(3), accelerate(1000, 2)}, true},

    // Blocks.
    {false, "repeat 2 repeat 3", INPUT_NESTED_REPEAT, {repeat(2)}, true},
    {true, "repeat", INPUT_NESTED_REPEAT, {}, true},
    {true, "repeat 4", INPUT_NESTED_REPEAT, {}, true},
    {false, "repeat", INPUT_INVALID, {}, false},
    {false, "endrepeat", INPUT_END_REPEAT_OUTSIDE, {}, false},
    {true, "endrepeat", INPUT_OK, {end_repeat()}, false},
    {true, "1 2 endrepeat endrepeat", INPUT_END_REPEAT_OUTSIDE, {accelerate(1000, 2), end_repeat()}, false},
    {true, "1 2 endrepeat repeat 3", INPUT_OK, {accelerate(1000, 2), end_repeat(), repeat(3)}, true},
    {false, "repeat 2 endrepeat", INPUT_OK, {repeat(2), end_repeat()}, false},
    {true, "sample 0.5", INPUT_OK, {sample_every(500)}, true},

    // Duration: range before the presence of the acceleration; bounds inclusive.
    {false, "-1 2", INPUT_DURATION_OUT_OF_RANGE, {}, false},
    {false, "-1", INPUT_DURATION_OUT_OF_RANGE, {}, false},
    {false, "1e5", INPUT_DURATION_OUT_OF_RANGE, {}, false},
    {false, "1", INPUT_INVALID, {}, false},
    {false, "10000 30", INPUT_OK, {accelerate(10000000, 30)}, false},
    {false, "10000 -30", INPUT_OK, {accelerate(10000000, -30)}, false},
    {false, "10000.01 1", INPUT_DURATION_OUT_OF_RANGE, {}, false},
    {false, "-0.001 1", INPUT_DURATION_OUT_OF_RANGE, {}, false},
    {false, "0 5", INPUT_OK, {accelerate(0, 5)}, false},
    {false, "1 31", INPUT_ACCELERATION_OUT_OF_RANGE, {}, false},
    {false, "1 30.001", INPUT_ACCELERATION_OUT_OF_RANGE, {}, false},
    {false, "1 -30.001", INPUT_ACCELERATION_OUT_OF_RANGE, {}, false},

    // Seconds to milliseconds: (x * 1000) / 10, rounded half away from zero, times 10.
    {false, "1.5 0", INPUT_OK, {accelerate(1500, 0)}, false},
    {false, "0.124 0", INPUT_OK, {accelerate(120, 0)}, false},
    {false, "0.125 0", INPUT_OK, {accelerate(130, 0)}, false},
    {false, "0.005 0", INPUT_OK, {accelerate(10, 0)}, false},
    {false, "0.004 5", INPUT_OK, {accelerate(0, 5)}, false},
    // 0.145 * 1000 is exactly 145 in double arithmetic, so 14.5 rounds up (0.145 * 100 would round down).
    {false, "0.145 0", INPUT_OK, {accelerate(150, 0)}, false},

    // Sampling time: upper bound inclusive, no lower bound, 0 ms or less becomes 10 ms.
    {false, "sample 1000", INPUT_OK, {sample_every(1000000)}, false},
    {false, "sample 1000.01", INPUT_SAMPLING_OUT_OF_RANGE, {}, false},
    {false, "sample 0", INPUT_OK, {sample_every(10)}, false},
    {false, "sample -3", INPUT_OK, {sample_every(10)}, false},
    {false, "sample 0.004", INPUT_OK, {sample_every(10)}, false},
    {false, "sample -1e300", INPUT_OK, {sample_every(10)}, false},
    {false, "sample 0.015", INPUT_OK, {sample_every(20)}, false},
    {false, "sample", INPUT_INVALID, {}, false},

    // Repeat count.
    {false, "repeat 1", INPUT_OK, {repeat(1)}, true},
    {false, "repeat 1000", INPUT_OK, {repeat(1000)}, true},
    {false, "repeat 0", INPUT_REPEAT_OUT_OF_RANGE, {}, false},
    {false, "repeat -2", INPUT_REPEAT_OUT_OF_RANGE, {}, false},
    {false, "repeat 1001", INPUT_REPEAT_OUT_OF_RANGE, {}, false},
    {false, "repeat 2.9", INPUT_OK, {repeat(2)}, true},
    {false, "repeat x", INPUT_INVALID, {}, false},
    {false, "repeat 2147483648", INPUT_INVALID, {}, false},

    // Whatever follows the number inside its token is ignored.
    {false, "2s 1", INPUT_OK, {accelerate(2000, 1)}, false},
    {false, "1,5 1", INPUT_OK, {accelerate(1000, 1)}, false},
    {false, "1 2,5", INPUT_OK, {accelerate(1000, 2)}, false},

    // Number syntax: sign, digits with one point, an exponent with digits; reading stops at the first
    // character that does not fit, and an exponent mark without digits spoils the number.
    {false, "+7 1", INPUT_OK, {accelerate(7000, 1)}, false},
    {false, ".5 1", INPUT_OK, {accelerate(500, 1)}, false},
    {false, "5. 1", INPUT_OK, {accelerate(5000, 1)}, false},
    {false, "5cm 1", INPUT_OK, {accelerate(5000, 1)}, false},
    {false, "1.2.3 1", INPUT_OK, {accelerate(1200, 1)}, false},
    {false, "1e1x 1", INPUT_OK, {accelerate(10000, 1)}, false},
    {false, "1E1 1", INPUT_OK, {accelerate(10000, 1)}, false},
    {false, "\v1 2", INPUT_OK, {accelerate(1000, 2)}, false},
    {false, "1e 1", INPUT_INVALID, {}, false},
    {false, "1e+ 1", INPUT_INVALID, {}, false},
    {false, "1ex 1", INPUT_INVALID, {}, false},
    {false, "e5 1", INPUT_INVALID, {}, false},
    {false, "- 1", INPUT_INVALID, {}, false},
    {false, ". 1", INPUT_INVALID, {}, false},
    {false, "+-1 1", INPUT_INVALID, {}, false},
    {false, "-.5 1", INPUT_DURATION_OUT_OF_RANGE, {}, false},
    {false, "1 +.5e1", INPUT_OK, {accelerate(1000, 5)}, false},
    {false, "1 1e", INPUT_INVALID, {}, false},
    // Hexadecimal is not read: "0x10" is 0 followed by ignored text.
    {false, "0x10 1", INPUT_OK, {accelerate(0, 1)}, false},
    {false, "1 0x10", INPUT_OK, {accelerate(1000, 0)}, false},
    {false, "sample 0x10", INPUT_OK, {sample_every(10)}, false},
    {false, "repeat 0x10", INPUT_REPEAT_OUT_OF_RANGE, {}, false},
    // Underflow reads as zero; overflow of a double is refused.
    {false, "1e-50 1", INPUT_OK, {accelerate(0, 1)}, false},
    {false, "1e-400 1", INPUT_OK, {accelerate(0, 1)}, false},
    {false, "1 1e-400", INPUT_OK, {accelerate(1000, 0)}, false},
    {false, "1e308 1", INPUT_DURATION_OUT_OF_RANGE, {}, false},
    {false, "sample .5", INPUT_OK, {sample_every(500)}, false},
    // Counts: sign, digits, anything after them ignored, int range.
    {false, "repeat +7", INPUT_OK, {repeat(7)}, true},
    {false, "repeat 1e3", INPUT_OK, {repeat(1)}, true},
    {false, "repeat 5x", INPUT_OK, {repeat(5)}, true},
    {false, "repeat \t5", INPUT_OK, {repeat(5)}, true},
    {false, "repeat +", INPUT_INVALID, {}, false},
    {false, "repeat .5", INPUT_INVALID, {}, false},
    {false, "repeat -2147483648", INPUT_REPEAT_OUT_OF_RANGE, {}, false},
    {false, "repeat -2147483649", INPUT_INVALID, {}, false},
    {false, "repeat 99999999999999999999", INPUT_INVALID, {}, false},

    // Keywords: exact lower-case whole tokens, only where a form may begin.
    {false, "1 begin", INPUT_INVALID, {}, false},
    {false, "repeat endrepeat", INPUT_INVALID, {}, false},
    {false, "sample quit", INPUT_INVALID, {}, false},
    {false, "Begin", INPUT_INVALID, {}, false},
    {false, "QUIT", INPUT_INVALID, {}, false},
    {false, "repeat5", INPUT_INVALID, {}, false},
    {false, "Repeat 5", INPUT_INVALID, {}, false},
    {false, "begin", INPUT_BEGIN, {}, false},
    {true, "begin", INPUT_BEGIN, {}, true},
    {false, "1 2 begin 3 4", INPUT_BEGIN, {accelerate(1000, 2)}, false},
    {false, "quit", INPUT_QUIT, {}, false},
    {false, "repeat 2 1 2 quit x", INPUT_QUIT, {repeat(2), accelerate(1000, 2)}, true},

    // Values that are not finite numbers are never stored.
    {false, "nan 1", INPUT_INVALID, {}, false},
    {false, "NaN 1", INPUT_INVALID, {}, false},
    {false, "inf 1", INPUT_INVALID, {}, false},
    {false, "-inf 1", INPUT_INVALID, {}, false},
    {false, "infinity 1", INPUT_INVALID, {}, false},
    {false, "INF 1", INPUT_INVALID, {}, false},
    {false, "nan(1) 1", INPUT_INVALID, {}, false},
    {false, "1e400 1", INPUT_INVALID, {}, false},
    {false, "1 nan", INPUT_INVALID, {}, false},
    {false, "1 inf", INPUT_INVALID, {}, false},
    {false, "1 -inf", INPUT_INVALID, {}, false},
    {false, "1 -1e400", INPUT_INVALID, {}, false},
    {false, "sample nan", INPUT_INVALID, {}, false},
    {false, "sample inf", INPUT_INVALID, {}, false},
    {false, "sample -inf", INPUT_INVALID, {}, false},
    {false, "sample -1e400", INPUT_INVALID, {}, false},
    {false, "1 2 inf 3", INPUT_INVALID, {accelerate(1000, 2)}, false},
};

// Compares the kind and the fields that belong to it.
void expect_step(const SequenceAction& actual, const SequenceAction& expected) {
    ASSERT_EQ(actual.type, expected.type);
    switch (expected.type) {
    case ACCELERATE:
        EXPECT_EQ(actual.duration, expected.duration);
        EXPECT_EQ(actual.acceleration, expected.acceleration);
        break;
    case SAMPLE:
        EXPECT_EQ(actual.sampling_time, expected.sampling_time);
        break;
    case REPEAT:
        EXPECT_EQ(actual.repeat_times, expected.repeat_times);
        break;
    case END_REPEAT:
        break;
    }
}

// The line is processed after an earlier step, which must stay first and untouched. A fatal failure
// ends only this case, so that every line of the table is checked.
void check_line(const LineCase& c) {
    SCOPED_TRACE("line \"" + c.line + "\", repeat_open " + (c.open_before ? "true" : "false"));
    const SequenceAction earlier = accelerate(70, -7.5);
    std::vector<SequenceAction> sequence = {earlier};
    bool repeat_open = c.open_before;

    EXPECT_EQ(process_inputline(sequence, repeat_open, c.line), c.status);
    EXPECT_EQ(repeat_open, c.open_after);
    ASSERT_EQ(sequence.size(), c.appended.size() + 1);
    expect_step(sequence[0], earlier);
    for (std::size_t k = 0; k < c.appended.size(); ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        expect_step(sequence[k + 1], c.appended[k]);
    }
}

TEST(ProcessInputline, TableOfLines) {
    for (const LineCase& c : LINE_CASES) {
        check_line(c);
    }
}

}  // namespace
