#include "platform/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace Platform {
namespace {

// A file this user alone made and names once: the only kind a download
// writes into or a package is run from.
bool IsOwnPlainFile(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

// What a file system or kernel without the call answers: the bytes are as
// safe as before, only left to the system's own timing.
bool CannotWriteOut(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ESPIPE || error == EINTR;
}

}  // namespace

StagedFile StagedFile::Create(const std::string& path, bool resume) {
    if (path.empty()) return {};
    const int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
    int fd = resume ? open(path.c_str(), flags | O_NONBLOCK) : -1;
    if (fd >= 0 && (!IsOwnPlainFile(fd) || fcntl(fd, F_SETFL, O_APPEND) != 0)) {
        close(fd);
        return {};
    }
    if (fd < 0 && (!resume || errno == ENOENT)) fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return {};
    // The umask may have taken bits away, never added any; this makes it exact.
    if (fchmod(fd, 0600) != 0) {
        close(fd);
        return {};
    }
    return StagedFile(fd, path);
}

StagedFile StagedFile::OpenForReading(const std::string& path) {
    if (path.empty()) return {};
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    if (!IsOwnPlainFile(fd) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return {};
    }
    return StagedFile(fd, path);
}

bool StagedFile::Write(const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0 && m_handle != kNullHandle) {
        const ssize_t n = write(m_handle, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return size == 0;
}

bool StagedFile::StartWriteOut(std::int64_t offset, std::int64_t size) {
    if (m_handle == kNullHandle) return false;
    return sync_file_range(m_handle, offset, size, SYNC_FILE_RANGE_WRITE) == 0 || CannotWriteOut(errno);
}

bool StagedFile::DropWritten(std::int64_t offset, std::int64_t size) {
    if (m_handle == kNullHandle) return false;
    constexpr unsigned kWriteAndWait =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (sync_file_range(m_handle, offset, size, kWriteAndWait) != 0) return CannotWriteOut(errno);
    // Only advice: pages still being written are kept, and the file is the same either way.
    posix_fadvise(m_handle, offset, size, POSIX_FADV_DONTNEED);
    return true;
}

std::int64_t StagedFile::Read(void* data, size_t size) {
    if (m_handle == kNullHandle) return -1;
    for (;;) {
        const ssize_t n = read(m_handle, data, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

std::int64_t StagedFile::Size() const {
    struct stat st {};
    if (m_handle == kNullHandle || fstat(m_handle, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool StagedFile::Rename(const std::string& path) {
    if (m_handle == kNullHandle || std::rename(m_path.c_str(), path.c_str()) != 0) return false;
    m_path = path;
    return true;
}

StagedFile StagedFile::IntoReader() {
    if (m_handle == kNullHandle) return {};
    // The descriptor's entry reopens the very file, whatever its name means now.
    const int fd = open(ContentPath().c_str(), O_RDONLY | O_CLOEXEC);
    std::string path = m_path;
    Close();
    if (fd < 0) return {};
    return StagedFile(fd, std::move(path));
}

bool StagedFile::MakeRunnable() { return m_handle != kNullHandle && fchmod(m_handle, 0700) == 0; }

std::string StagedFile::ContentPath() const {
    return m_handle == kNullHandle ? std::string() : "/proc/self/fd/" + std::to_string(m_handle);
}

bool StagedFile::Close() {
    if (m_handle == kNullHandle) return true;
    const bool closed = close(m_handle) == 0;
    m_handle = kNullHandle;
    return closed;
}

}  // namespace Platform
