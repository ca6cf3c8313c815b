#include "platform/FileSystem.h"

#include <windows.h>

#include <aclapi.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/Process.h"
#include "platform/win32/Text.h"

namespace Platform {
namespace {

using Win32::OwnedHandle;
using Win32::Wide;

DWORD Attributes(const std::string& path) {
    return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(Wide(path).c_str());
}

// The SIDs that may own what this process creates: its user, and the token's
// default owner (the Administrators group for an elevated administrator).
bool OwnedByUs(PSID owner) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    OwnedHandle token(raw);
    for (TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
        DWORD size = 0;
        GetTokenInformation(token.get(), kind, nullptr, 0, &size);
        std::vector<unsigned char> buffer(size);
        if (size == 0 || !GetTokenInformation(token.get(), kind, buffer.data(), size, &size)) continue;
        PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                     : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
        if (EqualSid(sid, owner)) return true;
    }
    return false;
}

// A real folder (or file), not a link, owned by us.
bool IsOurs(HANDLE entry, bool folder) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(entry, &info)) return false;
    if (((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    const bool ours = owner != nullptr && OwnedByUs(owner);
    LocalFree(descriptor);
    return ours;
}

}  // namespace

bool PathExists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool IsDirectory(const std::string& path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsRegularFile(const std::string& path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// The mode is the POSIX side's: here a new folder inherits its parent's rights.
bool MakeDirectory(const std::string& path, unsigned int /*mode*/) {
    if (CreateDirectoryW(Wide(path).c_str(), nullptr)) return true;
    errno = GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : ENOENT;
    return false;
}

bool EnsurePrivateDirectory(const std::string& path) {
    if (path.empty()) return false;
    const std::wstring wide = Wide(path);
    // New folders inherit the parent's rights: the user's own temporary and
    // data folders admit only the user and the system.
    if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    // Opening the entry itself (not what a link points to) and checking through
    // that handle refuses a planted link or file without a window for a swap.
    OwnedHandle folder(CreateFileW(wide.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                   nullptr));
    return folder.Valid() && IsOurs(folder.get(), true);
}

bool EnsurePrivateFile(const std::string& path) {
    if (path.empty()) return false;
    // A new file inherits the folder's rights, which in the user's own data
    // folders admit only the user and the system; an existing one is checked
    // through its own handle, never through a link.
    OwnedHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file.Valid() && IsOurs(file.get(), false);
}

std::FILE* OpenForReading(const std::string& path) { return _wfopen(Wide(path).c_str(), L"rbN"); }

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes) {
    OwnedHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return std::nullopt;
    LARGE_INTEGER size{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size) ||
        static_cast<unsigned long long>(size.QuadPart) > maxBytes)
        return std::nullopt;
    std::string content;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) return std::nullopt;
        if (n == 0) break;
        content.append(buffer, n);
        if (content.size() > maxBytes) return std::nullopt;  // grew while we read it
    }
    return content;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content, unsigned int /*mode*/) {
    static std::atomic<unsigned int> counter{0};
    const std::wstring target = Wide(path);
    const std::wstring temp =
        target + L".tmp." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(counter++);
    bool ok = false;
    {
        OwnedHandle file(
            CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid()) return false;
        HANDLE handle = file.get();
        ok = WriteFile(handle, content.data(), content.size()) && FlushFileBuffers(handle);
    }
    if (ok)
        ok = MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}

FileLock::FileLock(const std::string& path) {
    HANDLE file =
        CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        ::CloseHandle(file);
        return;
    }
    m_file = file;
}

FileLock::~FileLock() {
    if (m_file != nullptr) ::CloseHandle(static_cast<HANDLE>(m_file));  // closing releases the lock
}

}  // namespace Platform
