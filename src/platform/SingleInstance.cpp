/*
 * Takes an exclusive, non-blocking flock on "<runtime folder>/<name>.lock" and keeps the
 * descriptor open while the lock is held. Release closes it, which drops the lock. A failed
 * Acquire reports another holder through HeldElsewhere and any other cause through Failure.
 */
#include "platform/SingleInstance.h"

#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace Platform {

bool SingleInstanceLock::Acquire(const std::string& fullName) {
    // A repeat call while the lock is held succeeds and leaves the last failure state untouched.
    if (m_fd >= 0) return true;
    m_heldElsewhere = false;
    m_failure.clear();
    // A slash would place the lock file outside the runtime folder.
    if (fullName.empty() || fullName.find('/') != std::string::npos) {
        m_failure = "the lock name \"" + fullName + "\" is not a file name";
        return false;
    }
    const std::string folder = GetKnownFolder(KnownFolder::Runtime);
    if (folder.empty()) {
        m_failure =
            "no private folder for the lock (XDG_RUNTIME_DIR is not set or not a folder, and "
            "${XDG_CACHE_HOME:-~/.cache}/lexivar cannot be made or is not this user's own)";
        return false;
    }
    const std::string path = folder + "/" + fullName + ".lock";
    // Close-on-exec: a child that inherited the descriptor would keep the lock after we end.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_failure = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    int rc;
    // Retried only when a signal interrupts. LOCK_NB makes a lock held elsewhere fail at once with
    // EWOULDBLOCK.
    while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        // Saved before close can overwrite errno.
        const int error = errno;
        close(fd);
        m_heldElsewhere = error == EWOULDBLOCK;
        if (!m_heldElsewhere) m_failure = "cannot lock " + path + ": " + std::strerror(error);
        return false;
    }
    m_fd = fd;
    return true;
}

void SingleInstanceLock::Release() {
    if (m_fd < 0) return;
    close(m_fd);
    m_fd = -1;
}

}  // namespace Platform
