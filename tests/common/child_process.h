#pragma once
// Runs a program of the build (never through a shell) and collects its output.

#include <sys/types.h>

#include <functional>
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

// Starts a program beside the test (never through a shell), with the test's
// environment and output; -1 when it cannot be started.
pid_t StartProcess(const std::vector<std::string>& argv);

// Exit code of the child, waiting at most `seconds` (times kSlowdown); -2 when it did not end
// in time, -3 when a signal ended it.
int WaitExit(pid_t pid, int seconds);

// Runs `body` in a forked copy of the test that may start no more than
// `threads` threads (as a user of its own, held at a process
// limit) and returns what `body` returned; -3 when a signal ended the copy,
// -2 when it ran for more than 60 s. kNoThreadLimit when no such copy can be
// made: the limit cannot be set (not root), or the thread sanitizer, which
// starts no thread in a copy of a process that runs several, is built in.
inline constexpr int kNoThreadLimit = 77;
int RunWithThreadLimit(int threads, const std::function<int()>& body);

// Ends a child the test started, whatever happened to the test.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard();
};

}  // namespace lexivar::test
