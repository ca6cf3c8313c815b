#include "common/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace lexivar::test {

int FreeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // addr{} leaves the port at 0, so bind lets the kernel choose one and getsockname reads back
    // which it chose.
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

bool AcceptsConnections(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

SilentPort::SilentPort(bool listening) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Without listen, a bound socket turns connections away. m_port stays 0 when any step fails.
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        (!listening || listen(m_fd, 16) == 0) &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
}

SilentPort::~SilentPort() {
    for (int fd : m_taken) close(fd);
    if (m_fd >= 0) close(m_fd);
}

bool SilentPort::WaitForConnection(int seconds) {
    pollfd waiting{m_fd, POLLIN, 0};
    if (poll(&waiting, 1, seconds * 1000) != 1) return false;
    // The accepted socket goes into m_taken and is closed only by the destructor, so the client
    // waits with no answer.
    const int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    m_taken.push_back(fd);
    return true;
}

std::string RefusingUrl(const std::string& path) {
    // The static keeps the port bound, and never listened on, for the rest of the program.
    static const SilentPort refusing(false);
    return "http://127.0.0.1:" + std::to_string(refusing.Port()) + path;
}

}  // namespace lexivar::test
