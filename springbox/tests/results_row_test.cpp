// The rows of the results table byte by byte, in the file and on the terminal: values that fit their
// columns, signs, and values so wide that they stretch the row.
#include <gtest/gtest.h>

#include <cfloat>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "output.h"
#include "test_support.h"

using namespace test_support;

namespace {

// The largest double, (2 - 2^-52) * 2^1023, written out in full: 309 digits (Python: int(sys.float_info.max)).
const std::string DBL_MAX_DIGITS =
    "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781715"
    "4045895351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586850845"
    "5133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368";

struct RowCase {
    double time;
    double force;
    double acceleration;
    std::string row;
};

const std::vector<RowCase> ROWS{
    {0.0, 14.77, 0.0, "|     0.00 |     14.77 |         +0.00 |"},
    {59.99, -3.5, -0.5, "|    59.99 |     -3.50 |         -0.50 |"},
    {0.05, 0.0, -0.0, "|     0.05 |      0.00 |         -0.00 |"},
    {12345.67, 123456.78, 30.0, "| 12345.67 | 123456.78 |        +30.00 |"},
    // Too wide for their columns: the row grows, nothing is cut.
    {123456.78, -1234567.5, 1e12, "| 123456.78 | -1234567.50 | +1000000000000.00 |"},
    {DBL_MAX, -DBL_MAX, DBL_MAX,
     "| " + DBL_MAX_DIGITS + ".00 | -" + DBL_MAX_DIGITS + ".00 | +" + DBL_MAX_DIGITS + ".00 |"},
    {0.1, 1.25, 2.0, "|     0.10 |      1.25 |         +2.00 |"},
};

TEST(ResultsRow, FileRowsForATableOfValues) {
    ASSERT_EQ(DBL_MAX_DIGITS.size(), 309u);
    ScratchDir dir("results_row");
    const std::string path = (dir.path() / "rows.txt").string();
    {
        std::ofstream file(path);
        reset_output();
        for (const RowCase& c : ROWS) {
            sample(c.time, c.force, c.acceleration, {}, file);
        }
    }
    std::string expected = "Varno 2020 - Experiment 2\n\nExperiment sequence:\n\n" + COLUMN_HEADER + "\n";
    for (const RowCase& c : ROWS) {
        expected += c.row + "\n";
    }
    EXPECT_EQ(read_file(path), expected);
}

TEST(ResultsRow, LiveRowsForATableOfValues) {
    std::string terminal;
    {
        const CoutCapture capture;
        reset_output();
        for (const RowCase& c : ROWS) {
            output_to_terminal(c.time, c.force, c.acceleration);
        }
        terminal = capture.str();
    }

    // 40 backspaces before every later row, however long the row before it was.
    std::string expected = COLUMN_HEADER + "\n" + ROWS[0].row;
    for (std::size_t i = 1; i < ROWS.size(); ++i) {
        expected += ERASE + ROWS[i].row;
    }
    EXPECT_EQ(terminal, expected);
}

}  // namespace
