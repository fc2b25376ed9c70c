// Scratch directories, whole-file reads and runs of a built program, for the end-to-end tests.
#ifndef TEST_COMMON_SCRATCH_H
#define TEST_COMMON_SCRATCH_H

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

namespace test_common {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The directory for scratch files: $TMPDIR when it is set, otherwise /tmp.
inline std::filesystem::path temp_dir() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

// A new empty directory in temp_dir(), removed with everything in it when the object goes. Throws when
// the directory cannot be made, so that no test goes on without it.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix) {
        std::string templ = (temp_dir() / (prefix + "_XXXXXX")).string();
        if (mkdtemp(templ.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + templ);
        }
        path_ = templ;
    }
    ScratchDir(ScratchDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ScratchDir& operator=(ScratchDir&&) = delete;
    ~ScratchDir() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// What a run of a program showed: its exit status (-1 when it did not exit normally) and its two
// output streams.
struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

// Runs a program in work_dir, after the shell commands in setup, with input as its standard input
// (through a file, so that the program sees a real end of input) and a time limit, so that a hang fails
// instead of blocking. Its input and output files live in a scratch directory of their own, outside
// work_dir.
inline ProgramRun run_program_in(const std::filesystem::path& work_dir, const std::string& program,
                                 const std::string& input, int timeout_seconds,
                                 const std::string& setup = "") {
    const ScratchDir io("program_io");
    const std::filesystem::path in = io.path() / "in", out = io.path() / "out", err = io.path() / "err";
    std::ofstream(in, std::ios::binary) << input;
    const std::string command = "cd '" + work_dir.string() + "' && " + setup + "timeout " +
                                std::to_string(timeout_seconds) + " '" + program + "' < '" + in.string() +
                                "' > '" + out.string() + "' 2> '" + err.string() + "'";
    const int raw = std::system(command.c_str());
    return ProgramRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out), read_file(err)};
}

}  // namespace test_common

#endif
