#pragma once
// Runs the programs a test needs (never through a shell) and collects their output.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexivar::test {

struct ProcessResult {
    int exitCode = -1;      // -1 when it could not be started or did not exit normally
    std::string out;        // standard output
    std::string err;        // standard error
    bool timedOut = false;  // still running at its deadline, and killed
};

struct RunOptions {
    // "NAME=value" entries that replace our environment when given.
    std::optional<std::vector<std::string>> environment;
    // Written to the child's standard input, which is closed after it.
    std::string input;
    // A child that has not ended by then (times kSlowdown) is killed: no test
    // hangs on one.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

// Runs a program to its end: found on PATH when its name has no "/", never
// through a shell.
ProcessResult RunProcess(const std::vector<std::string>& argv, const RunOptions& options = {});

// A program running beside the test with its three standard streams piped to
// us, started as RunProcess starts one; killed when the object goes, unless
// Finish has seen its end.
class ChildProcess final {
public:
    explicit ChildProcess(const std::vector<std::string>& argv,
                          const std::optional<std::vector<std::string>>& environment = std::nullopt);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // The next line of standard output, without its line break; nothing when
    // the output ends or no whole line comes within `timeout`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Sends a signal to the child while it runs.
    void Signal(int signal) const;
    // Writes `input`, closes the child's standard input and collects what it
    // prints until it ends; a child still running after `timeout` is killed.
    ProcessResult Finish(std::chrono::milliseconds timeout, const std::string& input = {});

private:
    // Waits until the outputs, the input or the child's end need handling, at
    // most until `deadline`, and handles them; false once the deadline has passed.
    bool Pump(std::chrono::steady_clock::time_point deadline, std::string_view& input);
    bool Reap();

    pid_t m_pid = -1;
    int m_pidfd = -1;  // readable once the child has ended
    int m_in = -1, m_out = -1, m_err = -1;
    std::string m_outText, m_errText;
    std::optional<int> m_exitCode;  // set once the child is reaped
};

// Our environment without the named variables, for a child that must not see them.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names);

// Starts a program beside the test (never through a shell), with the test's
// environment and output, its standard error in `errorLog` when one is named;
// -1 when it cannot be started.
pid_t StartProcess(const std::vector<std::string>& argv, const std::string& errorLog = {});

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

// Runs `body` in a forked copy of the test that has a /tmp of its own (an
// empty file system, in a mount namespace of the copy's own), so that the test
// may plant what another account could plant in the shared /tmp without
// touching the machine's. Returns what `body` returned; -3 when a signal ended
// the copy, -2 when it ran for more than 60 s. kNoPrivateTmp when no such copy
// can be made (not root, or no namespaces allowed here).
inline constexpr int kNoPrivateTmp = 78;
// What the copy returns when the build folder, below /tmp, could not be kept
// in sight; tests fail on it.
inline constexpr int kPrivateTmpHidesBuild = 79;
int RunWithPrivateTmp(const std::function<int()>& body);
// The same with a file system of `bytes` (a tmpfs) at the existing folder
// `folder` instead, so that a test can fill a disk without filling the
// machine's; it goes with the copy. kNoPrivateTmp when it cannot be made,
// and in a ThreadSanitizer build, which cannot start threads in a forked copy
// of a process that has some (the body's downloads would).
int RunWithSmallDisk(const std::string& folder, std::uint64_t bytes, const std::function<int()>& body);

// Ends a child the test started, whatever happened to the test.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard();
};

}  // namespace lexivar::test
