#include "platform/TerminationRequests.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <mutex>

#include "platform/ThreadName.h"

namespace Platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr unsigned char kStopWatching = 0;

// The handler may only do what is safe in a signal: it writes the signal's
// number into a pipe that the watch's thread reads. The pipe lives as long as
// the process, so a handler still running on another thread never writes to a
// descriptor that was closed or reused meanwhile.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(kSignals)];

bool OpenPipeOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
        // A storm of signals must never block the handler.
        fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    });
    return g_pipe[1] >= 0;
}

void OnSignal(int signo) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationWatch::TerminationWatch(std::function<void()> onRequest) {
    // Without the pipe the requests keep their default effect.
    if (!OpenPipeOnce()) return;
    m_thread = std::thread([onRequest = std::move(onRequest)] {
        SetCurrentThreadName("end-requests");
        for (;;) {
            unsigned char byte = kStopWatching;
            const ssize_t got = read(g_pipe[0], &byte, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got != 1 || byte == kStopWatching) return;
            if (onRequest) onRequest();
        }
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    // SA_RESETHAND: the first request of a kind is ours, the next one ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &g_previous[i]);
    m_watching = true;
}

TerminationWatch::~TerminationWatch() {
    if (!m_watching) return;
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    // Requests that arrived before are handled first: the pipe keeps their order.
    const unsigned char stop = kStopWatching;
    while (write(g_pipe[1], &stop, 1) < 0 && errno == EINTR) {
    }
    m_thread.join();
}

}  // namespace Platform
