// beamshot fed what a person should not type: binary bytes and NULs, huge words, files with CRLF line ends,
// whitespace only, and input that ends at each prompt. The program runs under `timeout`, so a hang fails;
// every case ends with exit status 0 and shows exactly the text its comment states.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "test_support.h"

using namespace std::string_literals;
using namespace test_support;

namespace {

// A 1 V electron is turned back long before the charge: never detected, whatever the aiming error.
const std::string SLOW_SHOT_AT_20_MINUS_20 = "Electron beam fired with parameters (x, y, V) = (20cm, -20cm, 1V)\n"
                                             "Electron not detected...\n"
                                             "------------------------------------------------\n";

struct Case {
    const char* name;
    std::string input;
    std::string expected;  // the whole terminal text
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class BadInput : public testing::TestWithParam<Case> {};

TEST_P(BadInput, ShowsExactlyThis) {
    const Case& c = GetParam();
    const ProgramRun run = run_beamshot(c.input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.expected);
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Beamshot, BadInput,
    testing::Values(
        // NULs, control bytes and bytes above 127 are no whitespace: each run of them is one word, and no
        // number, so the prompt's invalid-entry message; "1000\0" with its NUL is no number either.
        Case{"nul_and_binary_bytes", "\0\x01\xfe\xff 1000\0\n"s, VOLTAGE + BAD_VOLTAGE + BAD_VOLTAGE},
        Case{"binary_bytes_at_x_and_y", "1000 \x80\x7f 0 \xff\0\n"s, VOLTAGE + X + BAD_X + Y + BAD_Y},
        // A word of 100,000 digits is too large for single precision: the invalid-entry message, once.
        Case{"word_of_100000_digits", std::string(100000, '9') + "\n", VOLTAGE + BAD_VOLTAGE},
        // 99,996 leading zeros before 1000 still read as 1000 V; the next prompt follows.
        Case{"line_of_100000_characters_reading_1000", std::string(99996, '0') + "1000\n", VOLTAGE + X},
        // 100,000 blanks before the word are skipped like any whitespace.
        Case{"line_of_100000_blanks_then_a_shot", std::string(100000, ' ') + "1 20 -20\n",
             VOLTAGE + X + Y + SLOW_SHOT_AT_20_MINUS_20 + VOLTAGE},
        // The carriage return of a CRLF line end is whitespace: the shot is fired as typed.
        Case{"crlf_line_ends", "1\r\n20\r\n-20\r\n", VOLTAGE + X + Y + SLOW_SHOT_AT_20_MINUS_20 + VOLTAGE},
        // Whitespace only, of every kind: nothing but the first prompt.
        Case{"whitespace_only", " \t\r\n\v\f \n", VOLTAGE},
        // End of input at each prompt, at its invalid-entry repetition, and at the next shot's prompt.
        Case{"end_of_input_at_the_voltage_prompt", "", VOLTAGE},
        Case{"end_of_input_after_a_bad_voltage", "0\n", VOLTAGE + BAD_VOLTAGE},
        Case{"end_of_input_at_the_x_prompt", "1\n", VOLTAGE + X},
        Case{"end_of_input_after_a_bad_x", "1 21\n", VOLTAGE + X + BAD_X},
        Case{"end_of_input_at_the_y_prompt", "1 20\n", VOLTAGE + X + Y},
        Case{"end_of_input_after_a_bad_y", "1 20 -21", VOLTAGE + X + Y + BAD_Y},
        Case{"end_of_input_at_the_next_shot", "1 20 -20", VOLTAGE + X + Y + SLOW_SHOT_AT_20_MINUS_20 + VOLTAGE}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
