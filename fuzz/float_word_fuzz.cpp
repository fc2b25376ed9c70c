// beamshot's number words: isFloat on any bytes, then read_double over the same bytes as standard input,
// word by word until the input ends.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <locale>
#include <string>
#include <vector>

#include "charge.h"
#include "main.h"
#include "stream_capture.h"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool same_value(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A decimal number and nothing else: optional sign, digits with an optional point (at least one digit
// before or after it), optional exponent mark with an optional sign and at least one digit.
bool decimal_word(const std::string& s) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
        }
        return i > start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    bool mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa = digits() || mantissa;
    }
    if (!mantissa) {
        return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        if (!digits()) {
            return false;
        }
    }
    return i == s.size();
}

// isFloat accepts exactly the decimal words whose value is within single precision (a value too small
// for it is taken, as zero); no hexadecimal, infinity or not-a-number. The C library then reads the
// whole word as a finite double.
void check_word(const std::string& word) {
    const bool accepted = isFloat(word);
    const bool decimal = decimal_word(word);
    const float as_float = decimal ? std::strtof(word.c_str(), nullptr) : 0.0f;
    check(accepted == (decimal && std::isfinite(as_float)));
    if (accepted) {
        check(std::isfinite(std::atof(word.c_str())));
    }
}

// The words of the input as formatted extraction of a string sees them: runs of non-space characters of
// the classic locale.
std::vector<std::string> words_of(const std::string& text) {
    const std::ctype<char>& ctype = std::use_facet<std::ctype<char>>(std::locale::classic());
    std::vector<std::string> words;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && ctype.is(std::ctype_base::space, text[i])) {
            ++i;
        }
        if (i == text.size()) {
            return words;
        }
        const std::size_t start = i;
        while (i < text.size() && !ctype.is(std::ctype_base::space, text[i])) {
            ++i;
        }
        words.push_back(text.substr(start, i - start));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_word(text);

    const test_common::CinFeed input(text);
    const test_common::CoutCapture output;
    for (const std::string& word : words_of(text)) {
        check_word(word);
        const double value = read_double();
        check(!std::cin.fail());
        check(same_value(value, isFloat(word) ? std::atof(word.c_str()) : -10000.0));
        check(std::isfinite(value));
    }
    // No word is left: the read fails and gives the value that every range rejects.
    const double last = read_double();
    check(std::cin.fail() && same_value(last, -10000.0));
    check(output.str().empty());
    return 0;
}
