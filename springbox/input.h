// springbox's input: noise values, command-line outcomes and the dialogue's reading functions.
#ifndef SPRINGBOX_INPUT_H
#define SPRINGBOX_INPUT_H

#include <random>
#include <string>
#include <vector>

#include "sequence_action.h"

// One Gaussian noise value of mean 0 and standard deviation sigma, from the process-wide generator.
double error(double sigma);
// The same, drawn with the given engine; a zero sigma gives exactly 0.0 and still consumes one draw's output.
double error(double sigma, std::mt19937& engine);

// Outcome of one command line; also the index of its message.
enum InputLineStatus {
    INPUT_OK = 0,
    INPUT_BEGIN = 1,
    INPUT_QUIT = 2,
    INPUT_INVALID = 3,
    INPUT_ACCELERATION_OUT_OF_RANGE = 4,
    INPUT_DURATION_OUT_OF_RANGE = 5,
    INPUT_SAMPLING_OUT_OF_RANGE = 6,
    INPUT_REPEAT_OUT_OF_RANGE = 7,
    INPUT_NESTED_REPEAT = 8,
    INPUT_END_REPEAT_OUTSIDE = 9
};

extern const std::vector<std::string> INPUT_LINE_STATUS_MESSAGES;

// Appends the steps of one command line to sequence; repeat_open carries the open block across lines.
InputLineStatus process_inputline(std::vector<SequenceAction>& sequence, bool& repeat_open, std::string line);

// Outcome of one input dialogue.
struct InputData {
    std::vector<SequenceAction> sequence;
    std::string filename;  // results file name, ".txt" included; set on "begin"
    bool quit;             // true when the dialogue ended with "quit" or end of input

    InputData();
};

// The input dialogue on standard input and output.
InputData get_input();

#endif
