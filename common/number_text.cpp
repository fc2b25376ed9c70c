// The scanner of number text that both programs read their numbers with.
#include "number_text.h"

// Moves one index forward past sign, mantissa and exponent without backing up; a start at or
// beyond the end of s is returned unchanged.
std::size_t number_end(const std::string& s, std::size_t start) {
    auto digit_at = [&s](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    auto sign_at = [&s](std::size_t k) { return k < s.size() && (s[k] == '+' || s[k] == '-'); };
    std::size_t i = start;
    if (sign_at(i)) {
        ++i;
    }
    bool point_seen = false;
    // A second point stops the scan: "1.2.3" from 0 ends at 3.
    for (; i < s.size() && (digit_at(i) || (s[i] == '.' && !point_seen)); ++i) {
        point_seen = point_seen || s[i] == '.';
    }
    // The mark is taken even without digits after it, so "1ex" ends at 2 and read_double, whose
    // strtod stops after "1", refuses it.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (sign_at(i)) {
            ++i;
        }
        while (digit_at(i)) {
            ++i;
        }
    }
    return i;
}
