#include "common/user_hive.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace lexivar::test {
namespace {

// One key per process: CTest runs test programs side by side, and each
// deletes its key at the end.
std::wstring Sandbox() { return L"Software\\LexivarTests\\" + std::to_wstring(GetCurrentProcessId()); }

}  // namespace

ScopedUserHive::ScopedUserHive() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, Sandbox().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS ||
        RegOverridePredefKey(HKEY_CURRENT_USER, key) != ERROR_SUCCESS)
        std::abort();  // the test would write the user's own values
    m_key = key;
}

ScopedUserHive::~ScopedUserHive() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(static_cast<HKEY>(m_key));
    RegDeleteTreeW(HKEY_CURRENT_USER, Sandbox().c_str());
}

std::wstring ScopedUserHive::Read(const std::wstring& key, const std::wstring& name) const {
    wchar_t buffer[256] = {};
    DWORD bytes = sizeof buffer;
    if (RegGetValueW(static_cast<HKEY>(m_key), key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, buffer,
                     &bytes) != ERROR_SUCCESS)
        return L"<none>";
    return buffer;
}

void ScopedUserHive::RedirectShellFolder(const std::wstring& name, const std::wstring& folder) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(static_cast<HKEY>(m_key),
                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0,
                        nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        std::abort();  // the test would use the user's own folder
    const LONG set =
        RegSetValueExW(key, name.c_str(), 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (set != ERROR_SUCCESS) std::abort();
}

}  // namespace lexivar::test
