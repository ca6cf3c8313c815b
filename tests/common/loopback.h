#pragma once
// Ports on 127.0.0.1 for the servers tests start themselves.

#include <string>
#include <vector>

namespace lexivar::test {

// A port that was free a moment ago; 0 when none could be found. Another
// process may still take it before the caller binds, so callers retry.
int FreeLoopbackPort();
// Whether something accepts connections on the port now.
bool AcceptsConnections(int port);

// A port of the test that never answers: bound only, it refuses every
// connection (a server that is down); listening, it takes connections and
// requests and leaves them unanswered (a server that stalls).
class SilentPort final {
public:
    explicit SilentPort(bool listening);
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    int Port() const { return m_port; }
    // Listening only: waits at most `seconds` for a connection and keeps it
    // open, unanswered. False when none came.
    bool WaitForConnection(int seconds);

private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_taken;
};

// http://127.0.0.1:PORT + path, where PORT refuses every connection for as
// long as the test program runs (bound by it, never listened on): a server
// that is down, which no other program on the machine can answer for.
std::string RefusingUrl(const std::string& path);

}  // namespace lexivar::test
