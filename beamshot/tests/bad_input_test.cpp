// beamshot fed what a person should not type: binary bytes and NULs, huge words, files with CRLF line ends,
// whitespace only, and input that ends at each prompt. The program runs under `timeout`, so a hang fails;
// every case ends with exit status 0 and shows exactly the text its comment states.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "bad_input.h"
#include "bad_input_coverage.h"
#include "test_support.h"

using namespace std::string_literals;
using namespace test_support;

namespace {

using test_common::bad_input;

// A 1 V electron is turned back long before the charge: never detected, whatever the aiming error.
const std::string SLOW_SHOT_AT_20_MINUS_20 =
    "Electron beam fired with parameters (x, y, V) = (20cm, -20cm, 1V)\n"
    "Electron not detected...\n"
    "------------------------------------------------\n";

struct Case {
    const char* name;
    std::string input;
    std::string expected;  // the whole terminal text
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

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
        Case{"nul_and_binary_bytes", bad_input("beamshot", "nul_and_binary_bytes"),
             VOLTAGE + BAD_VOLTAGE + BAD_VOLTAGE},
        Case{"binary_bytes_at_x_and_y", bad_input("beamshot", "binary_bytes_at_x_and_y"),
             VOLTAGE + X + BAD_X + Y + BAD_Y},
        // A word of 100,000 digits is too large for single precision: the invalid-entry message, once.
        Case{"word_of_100000_digits", bad_input("beamshot", "word_of_100000_digits"), VOLTAGE + BAD_VOLTAGE},
        // 99,996 leading zeros before 1000 still read as 1000 V; the next prompt follows.
        Case{"line_of_100000_characters_reading_1000",
             bad_input("beamshot", "line_of_100000_characters_reading_1000"), VOLTAGE + X},
        // 100,000 blanks before the word are skipped like any whitespace.
        Case{"line_of_100000_blanks_then_a_shot", bad_input("beamshot", "line_of_100000_blanks_then_a_shot"),
             VOLTAGE + X + Y + SLOW_SHOT_AT_20_MINUS_20 + VOLTAGE},
        // The carriage return of a CRLF line end is whitespace: the shot is fired as typed.
        Case{"crlf_line_ends", bad_input("beamshot", "crlf_line_ends"),
             VOLTAGE + X + Y + SLOW_SHOT_AT_20_MINUS_20 + VOLTAGE},
        // Whitespace only, of every kind: nothing but the first prompt.
        Case{"whitespace_only", bad_input("beamshot", "whitespace_only"), VOLTAGE},
        // End of input at each prompt, at its invalid-entry repetition, and at the next shot's prompt.
        Case{"end_of_input_at_the_voltage_prompt",
             bad_input("beamshot", "end_of_input_at_the_voltage_prompt"), VOLTAGE},
        Case{"end_of_input_after_a_bad_voltage", bad_input("beamshot", "end_of_input_after_a_bad_voltage"),
             VOLTAGE + BAD_VOLTAGE},
        Case{"end_of_input_at_the_x_prompt", bad_input("beamshot", "end_of_input_at_the_x_prompt"),
             VOLTAGE + X},
        Case{"end_of_input_after_a_bad_x", bad_input("beamshot", "end_of_input_after_a_bad_x"),
             VOLTAGE + X + BAD_X},
        Case{"end_of_input_at_the_y_prompt", bad_input("beamshot", "end_of_input_at_the_y_prompt"),
             VOLTAGE + X + Y},
        Case{"end_of_input_after_a_bad_y", bad_input("beamshot", "end_of_input_after_a_bad_y"),
             VOLTAGE + X + Y + BAD_Y},
        Case{"end_of_input_at_the_next_shot", bad_input("beamshot", "end_of_input_at_the_next_shot"),
             VOLTAGE + X + Y + SLOW_SHOT_AT_20_MINUS_20 + VOLTAGE}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The file's escapes and repetitions.
TEST(BadInputFile, DecodesEscapesAndRepetitions) {
    EXPECT_EQ(test_common::decode_bad_input(R"(a\0\xfe\x41{b\t*3}\{\\ \r\n\v\f{*2}z)"),
              "a\0\xfe"
              "A"
              "b\tb\tb\t{\\ \r\n\v\fz"s);
    EXPECT_EQ(test_common::decode_bad_input("{9*4}\\n"), "9999\n");
}

// Every beamshot case of the shared file (test_common/bad_input.tsv) is one of the cases above.
TEST(BadInputFile, EveryCaseIsTestedHere) { test_common::expect_every_bad_input_tested("beamshot"); }

}  // namespace
