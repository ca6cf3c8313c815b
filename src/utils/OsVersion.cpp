/*
 * Names the running system for reports. GetOsVersionName asks the platform for a Windows version
 * first; only when none is reported does it read the os-release data and report "Linux" with its
 * version id, or its name when the id is empty. Windows versions map to fixed short names, and
 * unknown majors are written as numbers.
 */
#include "utils/OsVersion.h"

#include "platform/OsRelease.h"
#include "platform/WindowsVersion.h"
#include "utils/Text.h"

namespace Utils {
namespace {

std::wstring Numbers(uint32_t major, uint32_t minor, uint32_t build) {
    // Only the low 16 bits of the build are printed: 11, 2, 0x1234ABCD gives "11.2.43981".
    return std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." + std::to_wstring(build & 0xFFFFu);
}

}  // namespace

std::wstring WindowsVersionName(uint32_t major, uint32_t minor, uint32_t build, bool serverR2) {
    if (major <= 4) return L"XP-";
    if (major == 5) {
        if (minor == 0) return L"2K";
        if (minor == 1) return L"XP";
        if (minor == 2) return serverR2 ? L"Server 2003 R2" : L"Server 2003";
        return L"XP+";
    }
    if (major == 6) {
        static const wchar_t* const kNames[] = {L"Vista", L"7", L"8", L"8.1"};
        return minor < 4 ? kNames[minor] : L"8.1+";
    }
    // Majors 7 to 9 and above 10 fall through to the numeric form.
    if (major == 10) return minor == 0 ? L"10" : L"10+";
    return Numbers(major, minor, build);
}

void GetOsVersionName(std::wstring& platform, std::wstring& name) {
    if (const auto windows = Platform::GetWindowsVersion()) {
        platform = L"Windows";
        name = WindowsVersionName(windows->major, windows->minor, windows->build, windows->serverR2);
        return;
    }
    Platform::OsRelease release = Platform::ReadOsRelease();
    platform = L"Linux";
    name = ToWide(release.versionId.empty() ? release.name : release.versionId, kCodePageUtf8);
}

}  // namespace Utils
