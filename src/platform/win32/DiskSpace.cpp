#include "platform/DiskSpace.h"

#include <windows.h>

#include "platform/Paths.h"
#include "platform/win32/Text.h"

namespace Platform {
namespace {

// A drive with its root ("C:\...") or a share ("\\server\share\..."): a
// relative path would be measured against whatever folder is current.
bool IsFullPath(const std::wstring& path) {
    if (path.size() >= 3 && path[1] == L':' && IsPathSeparator(path[2])) return true;
    return path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]);
}

}  // namespace

int QueryDiskSpace(const std::string& path, DiskSpace& space) {
    std::wstring folder = Win32::Wide(path);
    if (!IsFullPath(folder)) return ERROR_BAD_PATHNAME;
    // The chosen folder usually does not exist yet: ask for its nearest existing ancestor.
    for (;;) {
        DWORD attributes = GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) break;
        size_t cut = folder.find_last_of(L"\\/");
        if (cut == std::wstring::npos || cut < 2) break;  // the drive itself answers below
        folder.resize(cut);
        if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    }
    ULARGE_INTEGER forCaller{}, total{}, totalFree{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &forCaller, &total, &totalFree)) {
        const DWORD error = GetLastError();
        return error != 0 ? static_cast<int>(error) : ERROR_PATH_NOT_FOUND;
    }
    space.freeBytesForCaller = forCaller.QuadPart;
    space.totalBytes = total.QuadPart;
    space.totalFreeBytes = totalFree.QuadPart;
    return 0;
}

}  // namespace Platform
