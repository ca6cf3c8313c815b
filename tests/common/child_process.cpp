#include "common/child_process.h"

#include "common/wait.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/pidfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

extern char** environ;

namespace lexivar::test {

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 1 << 30));
}

void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Appends what the pipe has; closes it at its end.
void Drain(int& fd, std::string& sink) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
        sink.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        Close(fd);
}

// Writes what the pipe takes now and closes it after the last byte. A child
// that stopped reading raises SIGPIPE on the write: it is held back and taken
// here, so the test carries on and the rest of the input is dropped.
void Feed(int& fd, std::string_view& input) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t n = write(fd, input.data(), input.size());
    const int error = errno;
    if (n < 0 && error == EPIPE) {
        const timespec now{};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (n > 0) input.remove_prefix(static_cast<size_t>(n));
    if ((n < 0 && error != EINTR && error != EAGAIN) || input.empty()) Close(fd);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::optional<std::vector<std::string>>& environment) {
    if (argv.empty()) return;
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]}) Close(*fd);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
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
    const int spawned =
        posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environment ? env.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    Close(in[0]);
    Close(out[1]);
    Close(err[1]);
    m_in = in[1];
    m_out = out[0];
    m_err = err[0];
    if (spawned != 0) {
        m_pid = -1;
        Close(m_in);
        Close(m_out);
        Close(m_err);
        return;
    }
    fcntl(m_in, F_SETFL, fcntl(m_in, F_GETFL) | O_NONBLOCK);
    m_pidfd = pidfd_open(m_pid, 0);  // without one, the end is looked for every few milliseconds
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !Reap()) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    for (int* fd : {&m_in, &m_out, &m_err, &m_pidfd}) Close(*fd);
}

bool ChildProcess::Reap() {
    int status = 0;
    if (!m_exitCode && m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m_exitCode.has_value();
}

bool ChildProcess::Pump(Clock::time_point deadline, std::string_view& input) {
    pollfd fds[4];
    nfds_t count = 0;
    const auto watch = [&](int fd, short events) {
        if (fd >= 0) fds[count++] = {fd, events, 0};
    };
    watch(m_out, POLLIN);
    watch(m_err, POLLIN);
    if (!input.empty()) watch(m_in, POLLOUT);
    if (!m_exitCode) watch(m_pidfd, POLLIN);
    int wait = MillisecondsUntil(deadline);
    if (!m_exitCode && m_pidfd < 0) wait = std::min(wait, 10);
    if (poll(fds, count, wait) > 0) {
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == m_out) Drain(m_out, m_outText);
            if (fds[i].fd == m_err) Drain(m_err, m_errText);
            if (fds[i].fd == m_in) Feed(m_in, input);
        }
    }
    Reap();
    return Clock::now() < deadline;
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout * kSlowdown;
    std::string_view noInput;
    for (bool inTime = true;;) {
        const size_t end = m_outText.find('\n');
        if (end != std::string::npos) {
            std::string line = m_outText.substr(0, end);
            m_outText.erase(0, end + 1);
            return line;
        }
        if (!inTime || m_out < 0) return std::nullopt;
        inTime = Pump(deadline, noInput);
    }
}

void ChildProcess::Signal(int signal) const {
    if (m_pid > 0 && !m_exitCode) kill(m_pid, signal);
}

ProcessResult ChildProcess::Finish(std::chrono::milliseconds timeout, const std::string& input) {
    ProcessResult result;
    if (m_pid <= 0) return result;
    const auto deadline = Clock::now() + timeout * kSlowdown;
    std::string_view rest = input;
    if (rest.empty()) Close(m_in);
    // The outputs are read to their ends even after the child's own end: what
    // it left in the pipes belongs to the result.
    while (!(m_exitCode && m_out < 0 && m_err < 0) && Pump(deadline, rest)) {
    }
    if (!Reap()) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_exitCode = -1;
        result.timedOut = true;
    }
    result.exitCode = *m_exitCode;
    result.out = std::move(m_outText);
    result.err = std::move(m_errText);
    for (int* fd : {&m_in, &m_out, &m_err, &m_pidfd}) Close(*fd);
    return result;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const RunOptions& options) {
    ChildProcess child(argv, options.environment);
    return child.Finish(options.timeout, options.input);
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

pid_t StartProcess(const std::vector<std::string>& argv, const std::string& errorLog) {
    std::vector<std::string> copies = argv;
    std::vector<char*> args;
    for (std::string& a : copies) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errorLog.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorLog.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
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
        // The copy keeps root's access to files (the build may sit below a
        // folder only root can enter, as `mktemp -d` makes them) but none of
        // the rights that would exempt it from the limit.
        if (prctl(PR_SET_KEEPCAPS, 1) != 0 || setgroups(0, nullptr) != 0 || setgid(limitedUser) != 0 ||
            setuid(limitedUser) != 0)
            _exit(kNoThreadLimit);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2] = {};
        caps[0].effective = caps[0].permitted = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        if (syscall(SYS_capset, &header, caps) != 0) _exit(kNoThreadLimit);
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

namespace {

// The build folder may itself lie below /tmp (a checkout in a folder made by
// mktemp): the new /tmp would hide it, and with it every scratch folder of the
// test. It is put back at its own path, through a handle taken before.
bool KeepBuildFolderBelowTmp(int buildFolder) {
    const std::string build = LEXIVAR_BUILD_DIR;
    if (build.rfind("/tmp/", 0) != 0) return true;
    for (size_t slash = build.find('/', 5); slash != std::string::npos; slash = build.find('/', slash + 1))
        if (mkdir(build.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (mkdir(build.c_str(), 0755) != 0 && errno != EEXIST) return false;
    const std::string source = "/proc/self/fd/" + std::to_string(buildFolder);
    return mount(source.c_str(), build.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
}

}  // namespace

int RunWithPrivateTmp(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Private propagation first: the new /tmp must not show up in the
        // machine's namespace through a shared mount. The handle on the build
        // folder is taken inside the new namespace, whose mounts alone can be
        // bound there.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(kNoPrivateTmp);
        const int buildFolder = open(LEXIVAR_BUILD_DIR, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (mount("lexivar-test-tmp", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
            _exit(kNoPrivateTmp);
        // Not a reason to skip: the copy could be made, the test's files are lost.
        if (buildFolder < 0 || !KeepBuildFolderBelowTmp(buildFolder)) _exit(kPrivateTmpHidesBuild);
        close(buildFolder);
        // _exit: the copy must not run the test's own exit handlers.
        _exit(body());
    }
    if (pid < 0) return -1;
    ChildGuard guard{pid};
    return WaitExit(pid, 60);
}

int RunWithSmallDisk(const std::string& folder, std::uint64_t bytes, const std::function<int()>& body) {
#if defined(__SANITIZE_THREAD__)
    static_cast<void>(folder);
    static_cast<void>(bytes);
    static_cast<void>(body);
    return kNoPrivateTmp;
#else
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("lexivar-test-disk", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            _exit(kNoPrivateTmp);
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
