#include "common/child_process.h"

#include "common/wait.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

extern char** environ;

namespace lexivar::test {

namespace {

// Reads both pipes to their ends; reading one after the other could leave
// the child blocked on the other one, full.
void ReadBoth(int out, int err, ProcessResult& result) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::optional<std::vector<std::string>>& environment) {
    ProcessResult result;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<std::string> copies = argv;
    std::vector<char*> args;
    for (std::string& arg : copies) args.push_back(arg.data());
    args.push_back(nullptr);
    std::vector<std::string> envCopies = environment.value_or(std::vector<std::string>());
    std::vector<char*> env;
    for (std::string& entry : envCopies) env.push_back(entry.data());
    env.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment ? env.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (spawned == 0) {
        ReadBoth(out[0], err[0], result);
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    }
    close(out[0]);
    close(err[0]);
    return result;
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (std::find(names.begin(), names.end(), name) == names.end()) kept.push_back(text);
    }
    return kept;
}

pid_t StartProcess(const std::vector<std::string>& argv) {
    std::vector<std::string> copies = argv;
    std::vector<char*> args;
    for (std::string& a : copies) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

int WaitExit(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * kSlowdown * 20; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -2;
}

int RunWithThreadLimit(int threads, const std::function<int()>& body) {
#if defined(__SANITIZE_THREAD__)
    static_cast<void>(threads);
    static_cast<void>(body);
    return kNoThreadLimit;
#else
    // The limit counts every thread of the user, and root is exempt from it:
    // a user of its own makes the copy the only one counted. Copies made at
    // the same time (tests run in parallel, here or in another run) need
    // users of their own too, so the user is named after this process.
    const uid_t limitedUser = 1900000000u + static_cast<uid_t>(getpid());
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(limitedUser) != 0 || setuid(limitedUser) != 0)
            _exit(kNoThreadLimit);
        const rlim_t tasks = static_cast<rlim_t>(threads) + 1;
        const rlimit limit{tasks, tasks};
        if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(kNoThreadLimit);
        // _exit: the copy must not run the test's own exit handlers.
        _exit(body());
    }
    if (pid < 0) return -1;
    ChildGuard guard{pid};
    return WaitExit(pid, 60);
#endif
}

ChildGuard::~ChildGuard() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace lexivar::test
