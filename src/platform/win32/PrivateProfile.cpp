#include "platform/PrivateProfile.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/CodePage.h"
#include "platform/win32/Text.h"

namespace Platform {
namespace {

// Files over the size we agree to read count as having no keys and are never
// rewritten, as in the other implementation.
bool TooLarge(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    return data.nFileSizeHigh != 0 || data.nFileSizeLow > kMaxProfileBytes;
}

bool HasLineBreak(const std::wstring* text) {
    return text != nullptr && text->find_first_of(L"\r\n") != std::wstring::npos;
}

std::wstring Cut(std::wstring value, size_t bufferChars) {
    if (bufferChars == 0) return {};
    if (value.size() > bufferChars - 1) value.resize(bufferChars - 1);
    return value;
}

}  // namespace

std::wstring GetPrivateProfileStringW(const std::wstring& section, const std::wstring& key,
                                      const std::wstring& defaultValue, size_t bufferChars,
                                      const std::string& path) {
    const std::wstring file = Win32::Wide(path);
    if (bufferChars == 0) return {};
    if (TooLarge(file)) return Cut(defaultValue, bufferChars);
    std::vector<wchar_t> buffer(bufferChars, L'\0');
    const DWORD n = ::GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(),
                                               buffer.data(), static_cast<DWORD>(bufferChars), file.c_str());
    return std::wstring(buffer.data(), n);
}

std::string GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                     const std::string& defaultValue, size_t bufferBytes,
                                     const std::string& path) {
    // What the system's own narrow function does: through wide text, in the ANSI
    // page. Every character takes at least one byte there (a surrogate pair at
    // least one for two units), so twice the buffer in wide text fills it.
    if (bufferBytes == 0) return {};
    const std::wstring value = GetPrivateProfileStringW(
        MultiByteToWide(section, kCodePageAnsi), MultiByteToWide(key, kCodePageAnsi),
        MultiByteToWide(defaultValue, kCodePageAnsi), std::min(bufferBytes, kMaxProfileBytes) * 2 + 1, path);
    std::string narrow = WideToMultiByte(value, kCodePageAnsi);
    if (narrow.size() > bufferBytes - 1) narrow.resize(bufferBytes - 1);
    return narrow;
}

bool WritePrivateProfileStringW(const std::wstring& section, const std::wstring* key,
                                const std::wstring* value, const std::string& path) {
    // A line break would plant other keys or sections in the file.
    if (HasLineBreak(&section) || HasLineBreak(key) || HasLineBreak(value)) return false;
    const std::wstring file = Win32::Wide(path);
    if (TooLarge(file)) return false;
    return ::WritePrivateProfileStringW(section.c_str(), key ? key->c_str() : nullptr,
                                        value ? value->c_str() : nullptr, file.c_str()) != FALSE;
}

bool WritePrivateProfileStringA(const std::string& section, const std::string* key, const std::string* value,
                                const std::string& path) {
    const std::wstring k = key ? MultiByteToWide(*key, kCodePageAnsi) : std::wstring();
    const std::wstring v = value ? MultiByteToWide(*value, kCodePageAnsi) : std::wstring();
    return WritePrivateProfileStringW(MultiByteToWide(section, kCodePageAnsi), key ? &k : nullptr,
                                      value ? &v : nullptr, path);
}

}  // namespace Platform
