#include "platform/WindowsVersion.h"

#include <windows.h>

namespace Platform {

std::optional<WindowsVersion> GetWindowsVersion() {
    // The version the system itself reports, without the compatibility
    // shims that GetVersionEx applies to programs lacking a manifest.
    using Numbers = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
    WindowsVersion version;
    HMODULE ntdll = LoadLibraryW(L"ntdll.dll");
    if (ntdll == nullptr) return version;
    const auto numbers =
        reinterpret_cast<Numbers>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetNtVersionNumbers")));
    if (numbers != nullptr) {
        DWORD major = 0, minor = 0, build = 0;
        numbers(&major, &minor, &build);
        version.major = major;
        version.minor = minor;
        version.build = build & 0xFFFFu;
    }
    FreeLibrary(ntdll);
    version.serverR2 = GetSystemMetrics(SM_SERVERR2) != 0;
    return version;
}

}  // namespace Platform
