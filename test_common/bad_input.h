// The bad-input cases shared with the browser tests: test_common/bad_input.tsv, read at run time from the
// path compiled in (BAD_INPUT_FILE), its inputs decoded to bytes.
#ifndef TEST_COMMON_BAD_INPUT_H
#define TEST_COMMON_BAD_INPUT_H

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <utility>

namespace test_common {

// An input of the file, its escapes and repetitions ({TEXT*N}) undone; exits the test program on a fault
// in the file, which is the test's own fault.
inline std::string decode_bad_input(const std::string& text) {
    const auto fail = [&](const char* why) {
        std::cerr << "bad_input.tsv: " << why << " in: " << text << "\n";
        std::exit(2);
    };
    std::string out;
    std::string repeated;
    bool in_braces = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string& to = in_braces ? repeated : out;
        const char c = text[i];
        if (c == '\\') {
            if (++i == text.size()) fail("a lone \\ at the end");
            const char e = text[i];
            if (e == 'x') {
                if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                    !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                    fail("\\x without two hex digits");
                }
                to += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                const std::string from = "0tnvfr\\{";
                const std::string as("\0\t\n\v\f\r\\{", 8);
                const std::size_t at = from.find(e);
                if (at == std::string::npos) fail("an unknown escape");
                to += as[at];
            }
        } else if (c == '{' && !in_braces) {
            in_braces = true;
            repeated.clear();
        } else if (c == '}' && in_braces) {
            const std::size_t star = repeated.rfind('*');
            if (star == std::string::npos) fail("{TEXT*N} without *");
            const std::string piece = repeated.substr(0, star);
            const long count = std::strtol(repeated.c_str() + star + 1, nullptr, 10);
            for (long k = 0; k < count; ++k) out += piece;
            in_braces = false;
        } else {
            to += c;
        }
    }
    if (in_braces) fail("an unclosed {");
    return out;
}

// Every case of the file, by "program/name".
inline const std::map<std::string, std::string>& bad_inputs() {
    static const std::map<std::string, std::string> cases = [] {
        std::map<std::string, std::string> read;
        std::ifstream in(BAD_INPUT_FILE, std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << BAD_INPUT_FILE << "\n";
            std::exit(2);
        }
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            const std::size_t first = line.find('\t');
            const std::size_t second = line.find('\t', first + 1);
            if (first == std::string::npos || second == std::string::npos) {
                std::cerr << BAD_INPUT_FILE << ": not three fields: " << line << "\n";
                std::exit(2);
            }
            const std::string key = line.substr(0, first) + "/" + line.substr(first + 1, second - first - 1);
            if (!read.emplace(key, decode_bad_input(line.substr(second + 1))).second) {
                std::cerr << BAD_INPUT_FILE << ": " << key << " twice\n";
                std::exit(2);
            }
        }
        return read;
    }();
    return cases;
}

// The input of one case, e.g. bad_input("beamshot", "crlf_line_ends"); exits if the file lacks it.
inline std::string bad_input(const std::string& program, const std::string& name) {
    const auto found = bad_inputs().find(program + "/" + name);
    if (found == bad_inputs().end()) {
        std::cerr << BAD_INPUT_FILE << " has no case " << program << "/" << name << "\n";
        std::exit(2);
    }
    return found->second;
}

}  // namespace test_common

#endif
