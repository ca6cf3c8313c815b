/*
 * Answers in UTF-8 where this program and the user's standard folders lie, using the shell, module
 * and temporary-path calls, and splits paths at either kind of slash. An empty string means the
 * folder could not be found. Folder answers lose any trailing separators unless only three
 * characters remain.
 */
#include "platform/Paths.h"

#include <windows.h>

#include <shlobj.h>

#include "platform/win32/Text.h"

namespace Platform {
namespace {

// The size limit keeps a drive root whole: "C:\" stays as it is, while "C:\Users\\" becomes
// "C:\Users".
std::string StripTrailingSeparator(std::string path) {
    while (path.size() > 3 && IsPathSeparator(path.back())) path.pop_back();
    return path;
}

std::string KnownFolderPath(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) out = Win32::Utf8(path);
    CoTaskMemFree(path);
    return StripTrailingSeparator(out);
}

}  // namespace

std::string ExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    // A result equal to the buffer size means the name was cut short. The buffer then doubles from
    // MAX_PATH, and the loop gives up once it reaches 32768 characters.
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return Win32::Utf8(std::wstring_view(buffer.data(), n));
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string HomeFolder() { return KnownFolderPath(FOLDERID_Profile); }

std::string GetKnownFolder(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::AppData:
        case KnownFolder::Config:
            return KnownFolderPath(FOLDERID_RoamingAppData);
        case KnownFolder::LocalAppData:
        case KnownFolder::Runtime:
        case KnownFolder::Cache:
            return KnownFolderPath(FOLDERID_LocalAppData);
        case KnownFolder::ProgramFiles:
            return KnownFolderPath(FOLDERID_ProgramFiles);
        case KnownFolder::Temp: {
            wchar_t buffer[MAX_PATH + 2];
            const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
            // GetTempPathW returns the length without the terminator, or the size it needs when
            // the buffer is too small, so any value above MAX_PATH + 1 means the path did not fit.
            if (n == 0 || n > MAX_PATH + 1) return {};
            return StripTrailingSeparator(Win32::Utf8(std::wstring_view(buffer, n)));
        }
    }
    return {};
}

bool IsPathSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

std::string FileNamePart(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string DirectoryPart(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return {};
    // Only a leading separator, or the one right after "C:", is a root: "C:\a" gives "C:\", and
    // "/a" gives "/".
    if (cut == 0 || (cut == 2 && path[1] == ':'))
        return path.substr(0, cut + 1);  // a root keeps its separator
    return path.substr(0, cut);
}

std::string TempFolderUserTag() { return {}; }  // GetTempPathW names the user's own

}  // namespace Platform
