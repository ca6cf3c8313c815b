/*
 * Keeps a file being assembled under an open handle that others may only read, then turns it into
 * a read-only handle on the same name. Create opens a new file, or with resume an existing one
 * positioned at its end. Write appends, Rename moves the file while keeping a read-write handle,
 * and IntoReader closes it and reopens it through OpenForReading. Both openers refuse anything but
 * a plain file: no directory, no reparse point (which OpenShared never follows) and no second hard
 * link. Several methods only report whether a handle is open, having nothing to do on this system.
 */
#include "platform/StagedFile.h"

#include <windows.h>

#include <utility>

#include "platform/win32/Text.h"

namespace Platform {
namespace {

// Shared for reading only: while a handle of ours is open nobody writes,
// renames or deletes the file. Between closing the writer and opening the
// reader (a rename needs the file closed here) the name is not held; the
// private temporary folder the packages live in is what covers that gap.
HANDLE OpenShared(const std::string& path, DWORD access, DWORD disposition) {
    const HANDLE handle =
        CreateFileW(Win32::Wide(path).c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // Callers test for null, so the invalid-handle value is turned into it.
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

bool IsPlainFile(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(handle, &info) &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
           info.nNumberOfLinks == 1;
}

}  // namespace

StagedFile StagedFile::Create(const std::string& path, bool resume) {
    if (path.empty()) return {};
    HANDLE handle = OpenShared(path, GENERIC_READ | GENERIC_WRITE, resume ? OPEN_ALWAYS : CREATE_NEW);
    if (!handle) return {};
    LARGE_INTEGER end{};
    // Seeking to the end makes a resumed file append; a new file is empty, so the seek changes
    // nothing there.
    if (!IsPlainFile(handle) || !SetFilePointerEx(handle, end, nullptr, FILE_END)) {
        ::CloseHandle(handle);
        return {};
    }
    return StagedFile(handle, path);
}

StagedFile StagedFile::OpenForReading(const std::string& path) {
    if (path.empty()) return {};
    HANDLE handle = OpenShared(path, GENERIC_READ, OPEN_EXISTING);
    if (!handle) return {};
    if (!IsPlainFile(handle)) {
        ::CloseHandle(handle);
        return {};
    }
    return StagedFile(handle, path);
}

bool StagedFile::Write(const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0 && m_handle) {
        // WriteFile takes a 32-bit count, so data goes in pieces of at most 2^30 bytes; a 3 GiB
        // buffer takes three calls.
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        // A write of zero bytes would leave the loop with no progress, so it counts as failure.
        if (!::WriteFile(m_handle, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return size == 0;
}

// The cache manager writes a file behind on its own; nothing to ask for here.
bool StagedFile::StartWriteOut(std::int64_t, std::int64_t) { return m_handle != nullptr; }

bool StagedFile::DropWritten(std::int64_t, std::int64_t) { return m_handle != nullptr; }

// Returns 0 at the end of the file and -1 on failure or when closed; a larger request gets at most
// 2^30 bytes per call.
std::int64_t StagedFile::Read(void* data, size_t size) {
    if (!m_handle) return -1;
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!::ReadFile(m_handle, data, chunk, &got, nullptr)) return -1;
    return got;
}

std::int64_t StagedFile::Size() const {
    LARGE_INTEGER size{};
    if (!m_handle || !GetFileSizeEx(m_handle, &size)) return -1;
    return size.QuadPart;
}

bool StagedFile::Rename(const std::string& path) {
    if (!m_handle) return false;
    ::CloseHandle(m_handle);
    m_handle = nullptr;
    // The handle is closed first because the move needs it. If the move fails, the old name is
    // reopened, so the object stays usable but false is returned.
    const bool moved = MoveFileExW(Win32::Wide(m_path).c_str(), Win32::Wide(path).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (moved) m_path = path;
    m_handle = OpenShared(m_path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    LARGE_INTEGER end{};
    if (m_handle) SetFilePointerEx(m_handle, end, nullptr, FILE_END);
    return moved && m_handle;
}

// Reopening through OpenForReading repeats the plain-file check and drops write access.
StagedFile StagedFile::IntoReader() {
    if (!m_handle) return {};
    const std::string path = m_path;
    Close();
    return OpenForReading(path);
}

bool StagedFile::MakeRunnable() { return m_handle != nullptr; }

std::string StagedFile::ContentPath() const { return m_handle ? m_path : std::string(); }

// Closing when nothing is open counts as success.
bool StagedFile::Close() {
    if (!m_handle) return true;
    const bool closed = ::CloseHandle(m_handle) != 0;
    m_handle = nullptr;
    return closed;
}

}  // namespace Platform
