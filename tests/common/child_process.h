#pragma once
// Runs a program of the build (never through a shell) and collects its output.

#include <optional>
#include <string>
#include <vector>

namespace lexivar::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when it could not be started or did not exit normally
    std::string out;    // standard output
    std::string err;    // standard error
};

// `environment` ("NAME=value" entries) replaces ours when given.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::optional<std::vector<std::string>>& environment = std::nullopt);

// Our environment without the named variables, for a child that must not see them.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names);

}  // namespace lexivar::test
