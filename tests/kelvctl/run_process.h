// Runs a program as a child process with its standard output and error
// captured (through files, so a large output never blocks), as a user runs
// kelvctl from a shell. No shell is involved, so arguments need no quoting.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelvctl::test {

struct ProcessResult {
    int exitCode = -1;
    std::string out;  // CR LF line ends come back as "\n"
    std::string err;
};

ProcessResult RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace kelvctl::test
