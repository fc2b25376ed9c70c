// Standard streams redirected for as long as an object lives: the destructor puts the old buffer back, so
// an exception or a failed assertion cannot leave the stream redirected for later code.
#ifndef TEST_COMMON_STREAM_CAPTURE_H
#define TEST_COMMON_STREAM_CAPTURE_H

#include <ios>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace test_common {

// Points a stream at another buffer; the old one comes back when the object goes.
class Redirect {
public:
    Redirect(std::ios& stream, std::streambuf* target) : stream_(stream), saved_(stream.rdbuf(target)) {}
    ~Redirect() { stream_.rdbuf(saved_); }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

private:
    std::ios& stream_;
    std::streambuf* saved_;
};

// Collects what is written to std::cout.
class CoutCapture {
public:
    CoutCapture() = default;
    std::string str() const { return text_.str(); }

private:
    std::ostringstream text_;  // declared first: it outlives the redirection
    Redirect redirect_{std::cout, text_.rdbuf()};
};

// Feeds std::cin from a string, with its state flags cleared on the way in and out.
class CinFeed {
public:
    explicit CinFeed(const std::string& input) : text_(input) { std::cin.clear(); }
    ~CinFeed() { std::cin.clear(); }
    CinFeed(const CinFeed&) = delete;
    CinFeed& operator=(const CinFeed&) = delete;

private:
    std::istringstream text_;
    Redirect redirect_{std::cin, text_.rdbuf()};
};

// Discards everything written to it.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace test_common

#endif
