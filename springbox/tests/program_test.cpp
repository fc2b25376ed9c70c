// The built springbox program as a user runs it: standard input in, terminal text and results files out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "test_support.h"

using namespace test_support;
namespace fs = std::filesystem;

namespace {

// The header of a results file whose sequence is one step.
std::string results_header(const std::string& step) {
    return BANNER + "\n\nExperiment sequence:\n  " + step + "\n\n" + COLUMN_HEADER + "\n";
}

std::string summary(const std::string& sentence) {
    return "\n\n" + sentence + "\n\n" + "\n" + STARS + "\n\n";
}

// Cuts the terminal text of one run out of the session: what comes before its column header line, its live
// rows, and what comes after the last live row.
struct RunOnTerminal {
    std::string before;
    LiveRows live;
};

RunOnTerminal cut_run(const std::string& out, std::size_t from = 0) {
    const std::size_t start = out.find(COLUMN_HEADER + "\n", from);
    if (start == std::string::npos) {
        return {};
    }
    return {out.substr(from, start - from), split_live_rows(out.substr(start))};
}

TEST(Program, TypicalRequest) {
    const Session s = run_program("0.5 2\nbegin\nrun\n");
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.err, "");

    const std::string listing =
        "Current experiment sequence:\n  Accelerate the box with a = +2.00 m/s^2 for 0.50 seconds.\n\n";
    const RunOnTerminal run = cut_run(s.out);
    EXPECT_EQ(run.before,
              BANNER + "\n\n" + HELP + TAKEN + listing + HELP + "\n" + NAME_PROMPT + BEGIN_FRAMED);
    ASSERT_TRUE(run.live.well_formed) << s.out;
    EXPECT_EQ(row_times(run.live.rows), times(0, 500, 50));
    // Summary, then a new dialogue, which ends at the end of input.
    EXPECT_EQ(run.live.after, summary(OK_SENTENCE) + HELP);

    const ResultsFile file = split_results(read_file(s.dir.path() / "run.txt"));
    ASSERT_TRUE(file.well_formed);
    EXPECT_EQ(file.header, results_header("Accelerate the box with a = +2.00 m/s^2 for 0.50 seconds."));
    EXPECT_EQ(row_times(file.rows), times(0, 500, 10));
    for (const Row& row : file.rows) {
        EXPECT_EQ(row.acceleration, "+2.00");
    }
    EXPECT_EQ(file.ending, "\n" + OK_SENTENCE);
}

TEST(Program, QuitFirstWritesNoFile) {
    const Session s = run_program("quit\n");
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.out, BANNER + "\n\n" + HELP + "\n");
    EXPECT_TRUE(fs::is_empty(s.dir.path()));
}

TEST(Program, ExperimentsInARowEachGetAFileAndASummary) {
    // The third experiment reuses the first one's name and replaces its file.
    const Session s = run_program("0.1 1\nbegin\na\n0.2 -1\nbegin\nb\n0.1 0\nbegin\na\nquit\n");
    EXPECT_EQ(s.status, 0);

    std::size_t position = 0;
    const std::vector<std::string> expected_times[] = {times(0, 100, 50), times(0, 200, 50),
                                                       times(0, 100, 50)};
    for (const auto& expected : expected_times) {
        const RunOnTerminal run = cut_run(s.out, position);
        ASSERT_TRUE(run.live.well_formed);
        EXPECT_EQ(row_times(run.live.rows), expected);
        EXPECT_EQ(run.live.after.substr(0, summary(OK_SENTENCE).size() + HELP.size()),
                  summary(OK_SENTENCE) + HELP);
        position = s.out.find(COLUMN_HEADER, position) + COLUMN_HEADER.size();
    }

    const struct {
        const char* name;
        const char* step;
        int end_ms;
    } files[] = {
        {"a.txt", "Accelerate the box with a = +0.00 m/s^2 for 0.10 seconds.", 100},
        {"b.txt", "Accelerate the box with a = -1.00 m/s^2 for 0.20 seconds.", 200},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const ResultsFile file = split_results(read_file(s.dir.path() / f.name));
        EXPECT_EQ(file.header, results_header(f.step));
        EXPECT_EQ(row_times(file.rows), times(0, f.end_ms, 10));
        EXPECT_EQ(file.ending, "\n" + OK_SENTENCE);
    }
}

TEST(Program, CollisionIsSummarisedAndANewDialogueFollows) {
    const Session s = run_program("1 -10\nbegin\ncrash\n");
    EXPECT_EQ(s.status, 0);
    const RunOnTerminal run = cut_run(s.out);
    ASSERT_TRUE(run.live.well_formed);
    EXPECT_EQ(run.live.after, summary(COLLISION_SENTENCE) + HELP);

    const ResultsFile file = split_results(read_file(s.dir.path() / "crash.txt"));
    ASSERT_TRUE(file.well_formed);
    EXPECT_LT(file.rows.size(), 100u);
    EXPECT_EQ(file.ending, "\n" + COLLISION_SENTENCE);
}

// Ctrl-C at a random moment of a run: the program ends at once, and its results file holds the complete
// header and every row written so far, consecutive and whole, with nothing after the last row's line end.
TEST(Program, InterruptedRunKeepsEveryRowWhole) {
    const ScratchDir dir("springbox_interrupt");
    const std::string in = (dir.path() / "input").string();
    const std::string out = (dir.path() / "terminal").string();
    std::ofstream(in) << "1.5 0.5\nbegin\nrun\n";

    // Everything the child needs is prepared before the fork; after it, only system calls.
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        const int input = open(in.c_str(), O_RDONLY);
        const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (input == -1 || output == -1 || chdir(dir.path().c_str()) != 0 || dup2(input, 0) == -1 ||
            dup2(output, 1) == -1) {
            _exit(127);
        }
        execl(SPRINGBOX_PATH, SPRINGBOX_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }

    // The run has begun when the terminal shows the column header; its first row went to the file before.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (read_file(out).find(COLUMN_HEADER) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Then a random moment in the first 0.9 s of the 1.5 s run: paced to real time, the run is still going.
    std::random_device entropy;
    const int delay_ms = std::uniform_int_distribution<int>(0, 900)(entropy);
    RecordProperty("delay_ms", delay_ms);
    SCOPED_TRACE("interrupted " + std::to_string(delay_ms) + " ms into the run");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGINT) << "status " << raw;

    const std::string text = read_file(dir.path() / "run.txt");
    const ResultsFile file = split_results(text);
    ASSERT_TRUE(file.well_formed) << text;
    EXPECT_EQ(file.header, results_header("Accelerate the box with a = +0.50 m/s^2 for 1.50 seconds."));
    ASSERT_FALSE(file.rows.empty());
    EXPECT_EQ(row_times(file.rows), times(0, std::lround(std::stod(file.rows.back().time) * 1000), 10));
    EXPECT_EQ(file.ending, "") << "after the last whole row";
}

}  // namespace
