// springbox's whole input dialogue, get_input, with any bytes as standard input. The dialogue must end (at
// "begin", "quit" or the end of input), return a valid sequence and a usable file name, and write exactly
// what its turns call for: the listing, the help text, and per line the taken-line stars or a framed message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "input.h"
#include "sequence_check.h"
#include "stream_capture.h"

using fuzz::check;

namespace {

using test_support::HELP;
using test_support::NAME_PROMPT;
using test_support::STARS;

std::string framed(InputLineStatus status) {
    return test_support::framed(INPUT_LINE_STATUS_MESSAGES[status]);
}

// The lines a person typed: cut at each newline; a last piece without one is a line too.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t end = std::min(text.find('\n', position), text.size());
        lines.push_back(text.substr(position, end - position));
        position = end + 1;
    }
    return lines;
}

struct Expected {
    InputData data;
    std::string output;
};

// The dialogue turn by turn, with the command language deciding each line.
Expected expected_dialogue(const std::vector<std::string>& lines) {
    Expected expected;
    expected.data.quit = false;
    bool repeat_open = false;
    std::size_t next = 0;
    for (;;) {
        if (!expected.data.sequence.empty()) {
            expected.output += fuzz::listing(expected.data.sequence, true);
        }
        expected.output += HELP;
        if (next == lines.size()) {
            expected.data.quit = true;
            return expected;
        }
        const std::vector<SequenceAction> before = expected.data.sequence;
        const bool open_before = repeat_open;
        const InputLineStatus status = process_inputline(expected.data.sequence, repeat_open, lines[next++]);
        fuzz::check_appended(before, expected.data.sequence, open_before, repeat_open);
        expected.output += "\n";
        if (status == INPUT_OK) {
            expected.output += "\n" + STARS + "\n";
        } else if (status == INPUT_BEGIN) {
            std::string name = next < lines.size() ? lines[next] : "";
            expected.data.filename = (name.empty() ? "results" : name) + ".txt";
            expected.output += NAME_PROMPT + framed(INPUT_BEGIN);
            return expected;
        } else if (status == INPUT_QUIT) {
            expected.data.quit = true;
            return expected;
        } else {
            check(status > INPUT_QUIT && status <= INPUT_END_REPEAT_OUTSIDE);
            expected.output += framed(status);
        }
    }
}

// Every framed line is one of the dialogue's messages; "Everything is OK." and "Quitting the program."
// are never shown.
void check_framed_lines(const std::string& output) {
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line)) {
        if (line.compare(0, 8, "******* ") != 0) {
            continue;
        }
        bool known = false;
        for (int status = INPUT_BEGIN; status <= INPUT_END_REPEAT_OUTSIDE; ++status) {
            known = known || (status != INPUT_QUIT &&
                              line == "******* " + INPUT_LINE_STATUS_MESSAGES[status] + " *******");
        }
        check(known);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string output;
    InputData result;
    {
        const test_common::CinFeed input(text);
        const test_common::CoutCapture capture;
        result = get_input();
        output = capture.str();
    }

    check(result.quit != (result.filename.size() >= 4 &&
                          result.filename.compare(result.filename.size() - 4, 4, ".txt") == 0));
    check(result.quit == result.filename.empty());
    fuzz::check_appended({}, result.sequence, false,
                         std::count_if(result.sequence.begin(), result.sequence.end(),
                                       [](const SequenceAction& a) { return a.type == REPEAT; }) !=
                             std::count_if(result.sequence.begin(), result.sequence.end(),
                                           [](const SequenceAction& a) { return a.type == END_REPEAT; }));
    check_framed_lines(output);

    const Expected expected = expected_dialogue(lines_of(text));
    check(result.quit == expected.data.quit && result.filename == expected.data.filename);
    check(result.sequence.size() == expected.data.sequence.size());
    for (std::size_t i = 0; i < result.sequence.size(); ++i) {
        check(fuzz::same_step(result.sequence[i], expected.data.sequence[i]));
    }
    check(output == expected.output);
    return 0;
}
