// Running the command-line tools that are built beside the test programs.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace testsupport {

// The path of a program built into the folder of the running test program; empty when it is
// not there.
inline std::filesystem::path BesideTests(const char* name) {
    std::error_code ec;
    const std::filesystem::path p =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / name;
    return !ec && std::filesystem::exists(p) ? p : std::filesystem::path();
}

// Runs a shell command line; returns its standard output and sets its exit code (-1 when it
// did not exit normally).
inline std::string RunCommand(const std::string& command, int* code) {
    std::FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// The fixture of a tool's tests: the tool built beside the test program and a scratch folder
// for the files it reads.
class ToolTest : public ::testing::Test {
  protected:
    explicit ToolTest(const char* name)
        : name_(name),
          tool_(BesideTests(name)),
          scratch_(std::filesystem::temp_directory_path() /
                   (std::string(name) + "_test_" + std::to_string(::getpid()))) {}

    void SetUp() override {
        ASSERT_FALSE(tool_.empty()) << name_ << " is built beside the tests";
        std::filesystem::create_directories(scratch_);
    }
    void TearDown() override { std::filesystem::remove_all(scratch_); }

    // Writes a file into the scratch folder; returns its path.
    std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path p = scratch_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    // Runs the tool with `args` (shell words), its error output dropped; returns its standard
    // output and sets its exit code.
    std::string Run(const std::string& args, int* code) const {
        return RunCommand(tool_.string() + " " + args + " 2>/dev/null", code);
    }

    const std::filesystem::path& Scratch() const { return scratch_; }

  private:
    const char* name_;
    std::filesystem::path tool_;
    std::filesystem::path scratch_;
};

}  // namespace testsupport
