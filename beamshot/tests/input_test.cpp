#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "charge.h"
#include "main.h"
#include "stream_capture.h"

namespace {

using test_common::CinFeed;

struct Word {
    std::string word;
    bool is_float;
    double value;  // what read_double gives for the word
};

// Standard float extraction in the "C" locale decides, as the GNU C++ library does it: a sign,
// digits with an optional point, an exponent with digits; no hexadecimal, infinity or not-a-number
// words (the first letter already fails); a value beyond float range such as 1e39 fails, one too
// small for float such as 1e-50 is taken (and read_double gives it in double precision).
// clang-format off
const Word WORDS[] = {
    {"12.5", true, 12.5},      {"-3", true, -3.0},         {"1e3", true, 1000.0},
    {".5", true, 0.5},         {"abc", false, -10000.0},   {"5cm", false, -10000.0},
    {"1,5", false, -10000.0},  {"1e39", false, -10000.0},  {"nan", false, -10000.0},
    {"inf", false, -10000.0},  {"-10000", true, -10000.0},

    // Signs, points and exponents.
    {"+7", true, 7.0},         {"-.5", true, -0.5},        {"5.", true, 5.0},
    {"1.e2", true, 100.0},     {"1E5", true, 100000.0},    {"00012", true, 12.0},
    {"-0", true, 0.0},         {"1e", false, -10000.0},    {"1e+", false, -10000.0},
    {"1e-", false, -10000.0},  {"1e5x", false, -10000.0},  {"1e5e3", false, -10000.0},
    {"e5", false, -10000.0},   {".e5", false, -10000.0},   {"1.2.3", false, -10000.0},
    {"-", false, -10000.0},    {"+", false, -10000.0},     {".", false, -10000.0},
    {"+-1", false, -10000.0},

    // Hexadecimal, infinity and not-a-number are no numbers here.
    {"0x10", false, -10000.0}, {"0X1p3", false, -10000.0}, {"0x1A", false, -10000.0},
    {"INF", false, -10000.0},  {"-inf", false, -10000.0},  {"NaN", false, -10000.0},
    {"infinity", false, -10000.0},

    // The edges of single precision.
    {"3.4028235e38", true, 3.4028235e38}, {"3.5e38", false, -10000.0}, {"-1e39", false, -10000.0},
    {"1e400", false, -10000.0},           {"1e-50", true, 1e-50},      {"-1e-50", true, -1e-50},
    {"1e-400", true, 0.0},
};
// clang-format on

TEST(IsFloat, WholeWordMustBeOneFloat) {
    EXPECT_FALSE(isFloat(""));
    EXPECT_FALSE(isFloat(" 1"));  // leading whitespace is not skipped
    for (const Word& w : WORDS) {
        EXPECT_EQ(isFloat(w.word), w.is_float) << w.word;
    }
}

TEST(ReadDouble, ReadsWordByWordAcrossBlanksAndLines) {
    std::string text;
    for (const Word& w : WORDS) text += w.word + (text.size() % 2 ? "\n\n" : " \t ");
    CinFeed in(text);
    for (const Word& w : WORDS) {
        EXPECT_EQ(read_double(), w.value) << w.word;
        EXPECT_FALSE(std::cin.fail());
    }
    // End of input: an empty word, read as the sentinel, with the stream failed.
    EXPECT_EQ(read_double(), -10000.0);
    EXPECT_TRUE(std::cin.fail());
}

TEST(ReadDouble, LastWordWithoutNewlineIsUsed) {
    CinFeed in("  7.25");
    EXPECT_EQ(read_double(), 7.25);
    EXPECT_FALSE(std::cin.fail());
    EXPECT_EQ(read_double(), -10000.0);
    EXPECT_TRUE(std::cin.fail());
}

TEST(ReadDouble, ConvertsLikeAtof) {
    // atof parses in double precision: the float check does not round the value.
    CinFeed in("0.1 1e-3");
    EXPECT_EQ(read_double(), 0.1);
    EXPECT_EQ(read_double(), 0.001);
}

}  // namespace
