#pragma once
// Requests to end the program that come from outside it: the session ending,
// a user's kill or Ctrl+C (SIGTERM, SIGHUP and SIGINT here). Instead of the
// process dying where it stands, each request becomes a call on a thread of
// the watch, so the program can leave through its ordinary shut-down. A second
// request of the same kind has the default effect: whoever insists gets the
// process ended at once.
#include <functional>
#include <thread>

namespace Platform {

class TerminationWatch final {
public:
    // `onRequest` runs on the watch's own thread, once per kind of request.
    explicit TerminationWatch(std::function<void()> onRequest);
    // Restores what the requests did before and ends the thread.
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

private:
    std::thread m_thread;
    bool m_watching = false;
};

}  // namespace Platform
