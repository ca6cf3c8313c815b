#pragma once
// One installer at a time: an exclusive flock on a lock file named after the
// full mutex name in the user's runtime folder (a named mutex on Windows). The
// kernel drops the lock when the process ends, crash or not, so a stale file
// never blocks a new start.
#include <string>

namespace Platform {

class SingleInstanceLock final {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock() { Release(); }
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this process now holds the lock (or already held it).
    bool Acquire(const std::string& fullName);
    void Release();
    // After a failed Acquire: whether another process holds the lock. When
    // none does, the lock could not be taken at all and Failure() says why,
    // so that a broken lock folder never passes for another installer.
    bool HeldElsewhere() const { return m_heldElsewhere; }
    const std::string& Failure() const { return m_failure; }
#if defined(_WIN32)
    bool Held() const { return m_mutex != nullptr; }

private:
    void* m_mutex = nullptr;
#else
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
#endif
    bool m_heldElsewhere = false;
    std::string m_failure;
};

}  // namespace Platform
