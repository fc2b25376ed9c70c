// The scanner of number text that both programs read their numbers with.
#ifndef COMMON_NUMBER_TEXT_H
#define COMMON_NUMBER_TEXT_H

#include <cstddef>
#include <string>

// End of the number text that starts at `start`, as the stream extraction of a floating-point number
// collects it in the "C" locale: an optional sign, decimal digits with at most one decimal point, then
// an exponent mark 'e' or 'E' with an optional sign and digits. No digit grouping, hexadecimal, infinity
// or not-a-number. The text up to the end may still be no number ("-", ".", "1e"); strtod tells.
// Both programs read their numbers through this one scanner, so they read them alike under every C++
// library.
std::size_t number_end(const std::string& s, std::size_t start);

#endif
