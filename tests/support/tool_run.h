// Running the command-line tools that are built beside the test programs.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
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

}  // namespace testsupport
