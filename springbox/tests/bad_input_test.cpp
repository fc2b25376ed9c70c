// springbox fed what a person should not type: binary bytes and NULs, huge lines, files with CRLF line
// ends, blank lines, input that ends at each prompt, and results files the file system refuses or cannot
// fill. The program runs under `timeout`, so a hang fails; every case ends with exit status 0 and shows
// exactly the text its comment states.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "bad_input.h"
#include "bad_input_coverage.h"
#include "test_support.h"

using namespace test_support;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

using test_common::bad_input;

const std::string START = BANNER + "\n\n" + HELP;
// What follows a command line that failed: the empty line below it, then the framed message.
const std::string INVALID = "\n" + framed("Invalid entry. Please try again.");
const std::string QUIT = "\n";

const std::string STEP_1_2 =
    "Current experiment sequence:\n  Accelerate the box with a = +2.00 m/s^2 for 1.00 seconds.\n\n";

struct DialogueCase {
    const char* name;
    std::string input;
    std::string expected;  // the whole terminal text
};

void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

class BadDialogueInput : public testing::TestWithParam<DialogueCase> {};

TEST_P(BadDialogueInput, ShowsExactlyThis) {
    const DialogueCase& c = GetParam();
    const Session s = run_program(c.input);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.out, c.expected);
    EXPECT_EQ(s.err, "");
    EXPECT_TRUE(fs::is_empty(s.dir.path())) << "no results file without a run";
}

INSTANTIATE_TEST_SUITE_P(
    Springbox, BadDialogueInput,
    testing::Values(
        // NULs and bytes above 127 form a token that is no number: the invalid-entry message.
        DialogueCase{"nul_and_binary_bytes", bad_input("springbox", "nul_and_binary_bytes"),
                     START + INVALID + HELP + QUIT},
        // Bytes after a number inside its token are ignored like any trailing text: the step is taken.
        DialogueCase{"binary_bytes_after_a_number", bad_input("springbox", "binary_bytes_after_a_number"),
                     START + TAKEN + STEP_1_2 + HELP + QUIT},
        // A 100,000-character word: the invalid-entry message, once.
        DialogueCase{"line_of_100000_letters", bad_input("springbox", "line_of_100000_letters"),
                     START + INVALID + HELP + QUIT},
        // 99,997 spaces and "1 2": the empty tokens are skipped and the step is taken.
        DialogueCase{"line_of_100000_characters_ending_in_a_step",
                     bad_input("springbox", "line_of_100000_characters_ending_in_a_step"),
                     START + TAKEN + STEP_1_2 + HELP + QUIT},
        // CRLF: the carriage return stays in the last token. "2\r" still reads as 2, so the step is taken,
        // but "quit\r" is no keyword: the invalid-entry message; then the input ends and so does the program.
        DialogueCase{"crlf_line_ends", bad_input("springbox", "crlf_line_ends"),
                     START + TAKEN + STEP_1_2 + HELP + INVALID + STEP_1_2 + HELP},
        // Spaces only: an empty line, taken.
        DialogueCase{"spaces_only", bad_input("springbox", "spaces_only"), START + TAKEN + HELP + QUIT},
        // A tab is no separator: the token "\t" is no number, so the invalid-entry message.
        DialogueCase{"blank_line_with_a_tab", bad_input("springbox", "blank_line_with_a_tab"),
                     START + INVALID + HELP + QUIT},
        // End of input at the first prompt: the help text, nothing more.
        DialogueCase{"end_of_input_at_once", bad_input("springbox", "end_of_input_at_once"), START},
        // End of input after an error, and after a last line without newline that leaves a block open.
        DialogueCase{"end_of_input_after_an_error", bad_input("springbox", "end_of_input_after_an_error"),
                     START + INVALID + HELP},
        DialogueCase{"end_of_input_with_a_block_open",
                     bad_input("springbox", "end_of_input_with_a_block_open"),
                     START + TAKEN +
                         "Current experiment sequence:\n  Repeat 2 times:\n"
                         "    Accelerate the box with a = +2.00 m/s^2 for 1.00 seconds.\n\n" +
                         HELP}),
    [](const testing::TestParamInfo<DialogueCase>& info) { return std::string(info.param.name); });

struct RunCase {
    const char* name;
    const char* setup;  // shell commands run in the empty directory first
    std::string input;
    std::string file;    // the results file the run is to write
    const char* reason;  // nullptr when the file is written, else the system's reason that the warning gives
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class BadRunInput : public testing::TestWithParam<RunCase> {};

// Every case runs one step of 0.1 s: after "begin" and the name prompt the terminal shows the live rows at
// 0.00, 0.05 and 0.10 s, the summary, and the next dialogue's help text, where the input ends.
TEST_P(BadRunInput, RunsAndShowsTheSummary) {
    const RunCase& c = GetParam();
    const Session s = run_program(c.input, c.setup);
    EXPECT_EQ(s.status, 0);

    const std::size_t run_start = s.out.find(COLUMN_HEADER + "\n");
    ASSERT_NE(run_start, std::string::npos) << s.out;
    EXPECT_EQ(s.out.substr(0, run_start), START + QUIT + NAME_PROMPT + BEGIN_FRAMED);
    const LiveRows live = split_live_rows(s.out.substr(run_start));
    ASSERT_TRUE(live.well_formed);
    EXPECT_EQ(row_times(live.rows), times(0, 100, 50));
    EXPECT_EQ(live.after, "\n\n" + OK_SENTENCE + "\n\n\n" + STARS + "\n\n" + HELP);

    if (c.reason == nullptr) {
        EXPECT_EQ(s.err, "");
        const ResultsFile file = split_results(read_file(s.dir.path() / c.file));
        ASSERT_TRUE(file.well_formed);
        EXPECT_EQ(file.rows.size(), 11u);
        EXPECT_EQ(file.ending, "\n" + OK_SENTENCE);
    } else {
        // One warning line on the error stream names the file and the reason; no results file appears
        // under any name.
        EXPECT_NE(s.err.find("\"" + c.file + "\""), std::string::npos) << s.err;
        EXPECT_NE(s.err.find(c.reason), std::string::npos) << s.err;
        EXPECT_EQ(std::count(s.err.begin(), s.err.end(), '\n'), 1) << "one warning: " << s.err;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(s.dir.path())) {
            EXPECT_FALSE(entry.is_regular_file()) << "unexpected file " << entry.path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Springbox, BadRunInput,
    testing::Values(
        // End of input at the file-name prompt: the name is empty, so the run goes to results.txt.
        RunCase{"end_of_input_at_the_name_prompt", "",
                bad_input("springbox", "end_of_input_at_the_name_prompt"), "results.txt", nullptr},
        // A name of 300 letters is longer than a file name may be.
        RunCase{"name_over_255_bytes", "", bad_input("springbox", "name_over_255_bytes"),
                std::string(300, 'a') + ".txt", "File name too long"},
        // The name of an existing directory.
        RunCase{"name_of_a_directory", "mkdir d.txt && ",
                bad_input("springbox", "native:name_of_a_directory"), "d.txt", "Is a directory"},
        // A directory that does not exist.
        RunCase{"missing_directory", "", bad_input("springbox", "native:missing_directory"), "nodir/x.txt",
                "No such file or directory"},
        // A file that opens but takes no data: the writes fail.
        RunCase{"full_disk", "ln -s /dev/full full.txt && ", bad_input("springbox", "native:full_disk"),
                "full.txt", "No space left on device"},
        // A NUL byte cannot be passed to the file system; the name must not be cut short at it either.
        RunCase{"name_with_a_nul_byte", "", bad_input("springbox", "name_with_a_nul_byte"), "run\0x.txt"s,
                "Invalid argument"}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// Every springbox case of the shared file (test_common/bad_input.tsv) is one of the cases above.
TEST(BadInputFile, EveryCaseIsTestedHere) { test_common::expect_every_bad_input_tested("springbox"); }

}  // namespace
