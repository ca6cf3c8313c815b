/*
 * Wraps POSIX calls to provide the file-system services: stat-based checks, creation of folders
 * and files whose checks run through one open descriptor, size-capped whole-file reads,
 * replacement by writing a temp file and renaming it, and an flock held for an object's lifetime.
 * The only shared state is the temp-name counter in ReplaceFileAtomically. Each function opens and
 * closes its own descriptors, so the calls need no particular order.
 */
#include "platform/FileSystem.h"

#include "platform/Process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>

namespace Platform {

bool PathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool MakeDirectory(const std::string& path, unsigned int mode) {
    return mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool EnsurePrivateDirectory(const std::string& path) {
    if (path.empty()) return false;
    if (mkdir(path.c_str(), 0700) == 0) return true;
    // Any mkdir failure other than an existing entry, such as a missing parent or no permission,
    // is final.
    if (errno != EEXIST) return false;
    // O_NOFOLLOW|O_DIRECTORY refuses a symlink or a file planted under the name;
    // checking through the open descriptor leaves no window for a swap.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Ownership is compared with the effective uid, so a folder of another account is refused even
    // when it is 0700.
    bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
    // The 07777 mask includes the setuid, setgid and sticky bits, so 01700 also counts as wrong
    // and is reset to exactly 0700.
    if (ok && (st.st_mode & 07777) != 0700) ok = fchmod(fd, 0700) == 0;
    close(fd);
    return ok;
}

// The "e" mode letter is the glibc extension that opens with O_CLOEXEC.
std::FILE* OpenForReading(const std::string& path) { return std::fopen(path.c_str(), "rbe"); }

bool EnsurePrivateFile(const std::string& path) {
    if (path.empty()) return false;
    // O_NOFOLLOW refuses a symlink planted under the name; the checks go
    // through the descriptor, so the file cannot be swapped in between.
    int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
    if (ok && (st.st_mode & 07777) != 0600) ok = fchmod(fd, 0600) == 0;
    close(fd);
    return ok;
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Oversized files are refused before any read, and a non-regular file is refused because its
    // st_size says nothing about how much a read returns.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > maxBytes) {
        close(fd);
        return std::nullopt;
    }
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried; any other read error fails the whole call.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
        if (content.size() > maxBytes) {  // grew while we read it
            close(fd);
            return std::nullopt;
        }
    }
    close(fd);
    return content;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content, unsigned int mode) {
    struct stat st {};
    // Example: an existing 0600 file stays 0600 even though the default mode is 0644.
    if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;  // keep the file's own mode
    static std::atomic<unsigned int> counter{0};
    // The pid plus a process-wide atomic counter keeps names unique across processes and
    // concurrent threads, e.g. "app.ini.tmp.4242.0".
    std::string temp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter++);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return false;
    bool ok = WriteFile(fd, content.data(), content.size()) && fsync(fd) == 0;
    // close is checked as well, because a deferred write error can show up there.
    ok = close(fd) == 0 && ok;
    // The temp file sits beside path, so rename replaces it in one step within the same file
    // system.
    if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
    // Any failure removes the temporary file and leaves path as it was.
    if (!ok) unlink(temp.c_str());
    return ok;
}

FileLock::FileLock(const std::string& path) {
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) return;
    // Blocks until no other process holds the lock; EINTR retries, and any other error leaves
    // Held() false.
    while (flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

FileLock::~FileLock() {
    if (m_fd >= 0) close(m_fd);  // closing releases the lock
}

}  // namespace Platform
