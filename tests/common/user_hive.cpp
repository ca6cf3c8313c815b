#include "common/user_hive.h"

#include <windows.h>

#include <cstdlib>

namespace lexivar::test {
namespace {

constexpr wchar_t kSandbox[] = L"Software\\LexivarTests";

}  // namespace

ScopedUserHive::ScopedUserHive() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kSandbox, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS ||
        RegOverridePredefKey(HKEY_CURRENT_USER, key) != ERROR_SUCCESS)
        std::abort();  // the test would write the user's own values
    m_key = key;
}

ScopedUserHive::~ScopedUserHive() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(static_cast<HKEY>(m_key));
    RegDeleteTreeW(HKEY_CURRENT_USER, kSandbox);
}

std::wstring ScopedUserHive::Read(const std::wstring& key, const std::wstring& name) const {
    wchar_t buffer[256] = {};
    DWORD bytes = sizeof buffer;
    if (RegGetValueW(static_cast<HKEY>(m_key), key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, buffer,
                     &bytes) != ERROR_SUCCESS)
        return L"<none>";
    return buffer;
}

}  // namespace lexivar::test
