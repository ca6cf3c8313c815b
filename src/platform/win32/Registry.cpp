/*
 * Stores, reads and deletes named values under a key of the current user's registry hive, turning
 * each value to and from a RegistryValue whose data is wide text. Every call opens its key through
 * an OpenKey, which closes it when the call returns. Writes create missing keys, while reads and
 * deletions fail when the key is absent. Numbers of type kRegDword travel as decimal text and are
 * converted at this boundary.
 */
#include "platform/Registry.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/win32/Text.h"

namespace Platform {
namespace {

// Closes a registry key when it goes.
class OpenKey final {
public:
    ~OpenKey() {
        if (m_key != nullptr) RegCloseKey(m_key);
    }
    // Hands the slot to the Reg*Ex call that fills it; a key left null there means there is
    // nothing to close.
    HKEY* out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

}  // namespace

// The values live in the registry itself; no file holds them.
std::string RegistryKeyFile(const std::wstring& /*key*/) { return {}; }

// Creates the whole key path if it is missing; false when the key cannot be created or the value
// cannot be written.
bool SetRegistryValue(const std::wstring& key, const std::wstring& name, const RegistryValue& value) {
    OpenKey opened;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, opened.out(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    if (value.type == kRegDword) {
        // wcstoul reads base-10 digits, so text with no leading digits, such as "abc", stores 0.
        const DWORD number = static_cast<DWORD>(std::wcstoul(value.data.c_str(), nullptr, 10));
        return RegSetValueExW(opened.get(), name.c_str(), 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&number), sizeof number) == ERROR_SUCCESS;
    }
    // Text is stored without its terminating zero; readers add one.
    return RegSetValueExW(opened.get(), name.c_str(), 0, value.type,
                          reinterpret_cast<const BYTE*>(value.data.data()),
                          static_cast<DWORD>(value.data.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

std::optional<RegistryValue> QueryRegistryValue(const std::wstring& key, const std::wstring& name) {
    OpenKey opened;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, opened.out()) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(opened.get(), name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // One zero-filled character more than the data, so text stored without its
    // terminating zero still ends.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 2, L'\0');
    // One character fewer than the buffer is offered. Example: 10 data bytes give 7 characters,
    // and 12 bytes are offered, so the last character always stays zero.
    DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    if (RegQueryValueExW(opened.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &size) != ERROR_SUCCESS)
        return std::nullopt;
    RegistryValue value;
    value.type = type;
    // A REG_DWORD of any other size falls through to the text branch.
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD number = 0;
        std::memcpy(&number, buffer.data(), sizeof number);
        value.data = std::to_wstring(number);
    } else {
        // Trailing zero characters are stripped, so text stored with its terminator reads the same
        // as text stored without it.
        value.data.assign(buffer.data(), size / sizeof(wchar_t));
        while (!value.data.empty() && value.data.back() == L'\0') value.data.pop_back();
    }
    return value;
}

bool DeleteRegistryValue(const std::wstring& key, const std::wstring& name) {
    OpenKey opened;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, opened.out()) != ERROR_SUCCESS)
        return false;
    return RegDeleteValueW(opened.get(), name.c_str()) == ERROR_SUCCESS;
}

}  // namespace Platform
