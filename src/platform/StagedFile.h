#pragma once
// A file a download writes and the package it becomes, held open from its
// creation until the package has run. Whoever can change a name can change
// what the name means: a file opened once and then used through that
// descriptor (written, hashed, made runnable, started) stays the file that
// was checked, whatever is renamed over its name meanwhile.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/Process.h"

namespace Platform {

class StagedFile final {
public:
    StagedFile() = default;
    ~StagedFile() { Close(); }
    StagedFile(StagedFile&& other) noexcept
        : m_handle(std::exchange(other.m_handle, kNullHandle)), m_path(std::move(other.m_path)) {}
    StagedFile& operator=(StagedFile&& other) noexcept {
        if (this != &other) {
            Close();
            m_handle = std::exchange(other.m_handle, kNullHandle);
            m_path = std::move(other.m_path);
        }
        return *this;
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Opens `path` for appending. A new file is made exclusively (an entry
    // already there, a symlink included, is never written through) with mode
    // 0600 whatever the umask. With `resume`, an existing entry is taken
    // instead, but only when it is a plain file of this user with no other
    // name (a hard link to someone's file is not ours to append to).
    static StagedFile Create(const std::string& path, bool resume);
    // An existing file of this user, for reading, under the same conditions.
    static StagedFile OpenForReading(const std::string& path);

    explicit operator bool() const { return m_handle != kNullHandle; }
    const std::string& Path() const { return m_path; }
    Handle Native() const { return m_handle; }

    // Appends all of it; false when it could not.
    bool Write(const void* data, size_t size);
    // Has the system start writing `size` bytes from `offset` on out to the
    // disk, without waiting for it. False only when bytes could not be
    // written; where the system or the file cannot do this, nothing happens.
    bool StartWriteOut(std::int64_t offset, std::int64_t size);
    // Waits until those bytes are on the disk and lets the system drop them
    // from its cache: the file still holds them, read back from the disk when
    // asked for. False when they could not be written.
    bool DropWritten(std::int64_t offset, std::int64_t size);
    // Reads on from where the last read ended; 0 at the end, -1 on failure.
    std::int64_t Read(void* data, size_t size);
    // Its size now, -1 when it cannot be told.
    std::int64_t Size() const;
    // Gives the file the name `path`, replacing what is there, and keeps it open.
    bool Rename(const std::string& path);
    // The same file, open for reading only (a program cannot start from a file
    // open for writing); this one is closed. Not by its name again where the
    // system allows it.
    StagedFile IntoReader();
    // Lets its owner start it (0700), through the open file.
    bool MakeRunnable();
    // A name under which exactly this open file can be read again: the
    // descriptor's own entry in /proc here; on Windows its path, which the
    // open handle keeps from being written, renamed or deleted.
    std::string ContentPath() const;
    bool Close();

private:
    StagedFile(Handle handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}

    Handle m_handle = kNullHandle;
    std::string m_path;
};

}  // namespace Platform
