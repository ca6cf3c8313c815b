#include "platform/Process.h"

#include "platform/CodePage.h"
#include "platform/CommandLineSplit.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace Platform {
namespace {

bool Injects(const char* entry) {
    static const char* const kBanned[] = {
        "LD_PRELOAD=", "LD_LIBRARY_PATH=", "LD_AUDIT=",    "LD_DEBUG_OUTPUT=",
        "LD_PROFILE=", "GCONV_PATH=",      "MALLOC_TRACE="};
    for (const char* banned : kBanned)
        if (std::strncmp(entry, banned, std::strlen(banned)) == 0) return true;
    return false;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

class SpawnSetup final {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawnattr_init(&m_attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    void Stream(Handle from, int to) {
        if (from == kNullHandle)
            posix_spawn_file_actions_addopen(&m_actions, to, "/dev/null", O_RDWR, 0);
        else
            posix_spawn_file_actions_adddup2(&m_actions, from, to);  // dup2 clears close-on-exec
    }

    // The child's descriptor 3 becomes `program`, the file it is started from.
    void Program(Handle program) {
        posix_spawn_file_actions_adddup2(&m_actions, program, kProgramDescriptor);
        m_firstClosed = kProgramDescriptor + 1;
    }

    void Finish(const std::string& workingFolder, bool newSession) {
        // Descriptors opened elsewhere without close-on-exec must not leak either.
        posix_spawn_file_actions_addclosefrom_np(&m_actions, m_firstClosed);
        if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&m_actions, workingFolder.c_str());
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&m_attr, &none);
        sigset_t defaults;
        sigfillset(&defaults);
        posix_spawnattr_setsigdefault(&m_attr, &defaults);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (newSession) flags |= POSIX_SPAWN_SETSID;
        posix_spawnattr_setflags(&m_attr, flags);
    }

    // A child whose reader has gone gets EPIPE from its writes and carries on,
    // as it would on Windows, instead of being ended halfway through its work
    // (a package installer the window no longer follows). A child inherits an
    // ignored signal, so ours is ignored too: a write of ours to a child that
    // has gone fails the same way.
    void SurviveBrokenPipes() {
        static std::once_flag ignored;
        std::call_once(ignored, [] { signal(SIGPIPE, SIG_IGN); });
        sigset_t defaults;
        sigfillset(&defaults);
        sigdelset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&m_attr, &defaults);
    }

    int Run(const std::vector<std::string>& arguments, int& pid) {
        if (arguments.empty() || arguments[0].empty()) return ENOENT;
        std::vector<std::string> args = arguments;
        std::vector<std::string> env = SanitisedEnvironment();
        std::vector<char*> argv = Pointers(args);
        std::vector<char*> envp = Pointers(env);
        pid_t child = 0;
        // The program's own file is resolved in the child, where /proc/self is
        // the child and its descriptor 3 that file; the name plays no part.
        const std::string program = "/proc/self/fd/" + std::to_string(kProgramDescriptor);
        int rc = m_firstClosed > kProgramDescriptor
                     ? posix_spawn(&child, program.c_str(), &m_actions, &m_attr, argv.data(), envp.data())
                 : arguments[0].find('/') == std::string::npos
                     ? posix_spawnp(&child, argv[0], &m_actions, &m_attr, argv.data(), envp.data())
                     : posix_spawn(&child, argv[0], &m_actions, &m_attr, argv.data(), envp.data());
        pid = child;
        return rc;
    }

private:
    static constexpr int kProgramDescriptor = 3;
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attr;
    int m_firstClosed = 3;
};

void RecordStatus(ChildProcess& child, int status) {
    child.reaped = true;
    child.exitCode = 0;
    if (WIFEXITED(status)) {
        child.exitCode = static_cast<uint32_t>(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        child.signal = WTERMSIG(status);
        child.exitCode = 128u + static_cast<uint32_t>(child.signal);
    }
}

}  // namespace

bool CreatePipe(Handle& readEnd, Handle& writeEnd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd = fds[0];
    writeEnd = fds[1];
    return true;
}

void CloseHandle(Handle& handle) {
    if (handle != kNullHandle) close(handle);
    handle = kNullHandle;
}

bool ReadFile(Handle handle, void* buffer, size_t size, size_t& bytesRead) {
    bytesRead = 0;
    if (handle == kNullHandle || size == 0) return false;
    for (;;) {
        ssize_t n = read(handle, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytesRead = static_cast<size_t>(n);
        return true;
    }
}

bool WriteFile(Handle handle, const void* buffer, size_t size) {
    const char* data = static_cast<const char*>(buffer);
    while (size > 0) {
        ssize_t n = write(handle, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WaitReadable(Handle handle, int timeoutMs) {
    pollfd p{handle, POLLIN, 0};
    int rc = poll(&p, 1, timeoutMs);
    return rc > 0;
}

std::vector<std::string> SanitisedEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (!Injects(*e)) env.emplace_back(*e);
    return env;
}

namespace {

// `program`, when given, is the open file the child starts from (see SpawnSetup::Program).
int SpawnStreams(const std::vector<std::string>& arguments, Handle stdinRead, Handle stdoutWrite,
                 Handle stderrWrite, const std::string& workingFolder, Handle program, ChildProcess& child) {
    SpawnSetup setup;
    setup.Stream(stdinRead, 0);
    setup.Stream(stdoutWrite, 1);
    setup.Stream(stderrWrite, 2);
    if (program != kNullHandle) setup.Program(program);
    setup.Finish(workingFolder, false);
    setup.SurviveBrokenPipes();
    child = ChildProcess{};
    return setup.Run(arguments, child.processId);
}

}  // namespace

int Spawn(const std::vector<std::string>& arguments, Handle stdinRead, Handle stdoutWrite, Handle stderrWrite,
          const std::string& workingFolder, ChildProcess& child) {
    return SpawnStreams(arguments, stdinRead, stdoutWrite, stderrWrite, workingFolder, kNullHandle, child);
}

int SpawnCommandLine(const std::wstring& commandLine, Handle stdinRead, Handle stdoutWrite,
                     Handle stderrWrite, ChildProcess& child, Handle program) {
    std::vector<std::string> arguments;
    for (const std::wstring& arg : SplitCommandLine(commandLine))
        arguments.push_back(WideToMultiByte(arg, kCodePageUtf8));
    if (program == kNullHandle) return Spawn(arguments, stdinRead, stdoutWrite, stderrWrite, {}, child);
    // Above every descriptor the child's streams come from, so that setting
    // them up cannot overwrite it; close-on-exec here, the child's copy is not.
    const int high = fcntl(program, F_DUPFD_CLOEXEC, 10);
    if (high < 0) return errno;
    const int rc = SpawnStreams(arguments, stdinRead, stdoutWrite, stderrWrite, {}, high, child);
    close(high);
    return rc;
}

int SpawnDetached(const std::vector<std::string>& arguments, const std::string& workingFolder) {
    SpawnSetup setup;
    setup.Stream(kNullHandle, 0);
    setup.Stream(kNullHandle, 1);
    setup.Stream(kNullHandle, 2);
    setup.Finish(workingFolder, true);
    int pid = 0;
    int rc = setup.Run(arguments, pid);
    if (rc == 0) {
        // Nobody waits for it, so a helper thread reaps it when it ends.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    return rc;
}

uint32_t GetExitCode(ChildProcess& child) {
    if (child.reaped) return child.exitCode;
    if (child.processId <= 0) return 0;
    int status = 0;
    pid_t rc = waitpid(child.processId, &status, WNOHANG);
    if (rc == 0) return kStillActive;
    if (rc < 0 && errno == EINTR) return kStillActive;
    RecordStatus(child, rc < 0 ? 0 : status);
    return child.exitCode;
}

void WaitForExit(ChildProcess& child) {
    if (child.reaped || child.processId <= 0) return;
    int status = 0;
    pid_t rc;
    while ((rc = waitpid(child.processId, &status, 0)) < 0 && errno == EINTR) {
    }
    RecordStatus(child, rc < 0 ? 0 : status);
}

std::string SignalName(int signal) {
    const char* name = sigabbrev_np(signal);
    return name ? std::string("SIG") + name : std::to_string(signal);
}

void Terminate(const ChildProcess& child) {
    // A reaped id may already belong to another process.
    if (!child.reaped && child.processId > 0) kill(child.processId, SIGTERM);
}

void ReleaseChild(ChildProcess& child) {
    // A child that has already ended must not linger as a zombie.
    if (child.processId > 0) GetExitCode(child);
    child = ChildProcess{};
}

}  // namespace Platform
