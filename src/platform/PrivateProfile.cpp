/*
 * Provides ini-file reads and writes in the manner of the Windows profile functions, built on
 * whole-file reads and atomic replacement. Each read looks the value up in freshly read file
 * content, falls back to a trimmed default and cuts the result to the caller's buffer size. Writes
 * are serialized by one process-wide mutex, rewrite the whole file and replace it atomically. The
 * wide variants convert to UTF-8 and reuse the narrow lookup and write.
 */
#include "platform/PrivateProfile.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"

#include <mutex>
#include <vector>

namespace Platform {
namespace {

std::mutex& WriteMutex() {
    // A function-local static is constructed on first use in a thread-safe way, so static
    // initialization order does not matter.
    static std::mutex m;
    return m;
}

// What the system makes of a caller's default: trailing spaces go, then a
// pair of quotes around it.
template <typename Char>
std::basic_string<Char> EffectiveDefault(std::basic_string<Char> value) {
    while (!value.empty() && value.back() == Char(' ')) value.pop_back();
    // Example: "\"abc\"   " loses its trailing spaces, then its quotes, giving abc; a single quote
    // character alone stays.
    if (value.size() >= 2 && (value.front() == Char('"') || value.front() == Char('\'')) &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::string CutBytes(std::string value, size_t bufferBytes) {
    // Leaves room for the terminator a buffer would hold: a 5-byte buffer keeps at most 4 bytes,
    // and a zero-size buffer gets nothing.
    if (bufferBytes == 0) return {};
    if (value.size() > bufferBytes - 1) value.resize(bufferBytes - 1);
    return value;
}

}  // namespace

std::string GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                     const std::string& defaultValue, size_t bufferBytes,
                                     const std::string& path) {
    auto content = ReadWholeFile(path, kMaxProfileBytes);
    std::optional<std::string> value;
    if (content) value = FindProfileValue(*content, section, key);
    // A missing, unreadable or oversized file is treated like a missing key, so the default is
    // returned.
    return CutBytes(value ? *value : EffectiveDefault(defaultValue), bufferBytes);
}

std::wstring GetPrivateProfileStringW(const std::wstring& section, const std::wstring& key,
                                      const std::wstring& defaultValue, size_t bufferChars,
                                      const std::string& path) {
    auto content = ReadWholeFile(path, kMaxProfileBytes);
    std::optional<std::string> value;
    if (content)
        value = FindProfileValue(*content, WideToMultiByte(section, kCodePageUtf8),
                                 WideToMultiByte(key, kCodePageUtf8));
    std::wstring result = value ? MultiByteToWide(*value, kCodePageUtf8) : EffectiveDefault(defaultValue);
    if (bufferChars == 0) return {};
    // The limit counts wide characters after conversion, not UTF-8 bytes.
    if (result.size() > bufferChars - 1) result.resize(bufferChars - 1);
    return result;
}

bool WritePrivateProfileStringA(const std::string& section, const std::string* key, const std::string* value,
                                const std::string& path) {
    std::lock_guard<std::mutex> guard(WriteMutex());
    std::string content;
    // A missing file starts from empty content, so the first write that changes something creates
    // it.
    if (PathExists(path)) {
        auto existing = ReadWholeFile(path, kMaxProfileBytes);
        if (!existing) return false;  // unreadable or oversized: never clobber it
        content = std::move(*existing);
    }
    // key and value may be null and are passed on unchanged; an empty result from SetProfileValue
    // refuses the write.
    auto updated = SetProfileValue(content, section, key, value);
    if (!updated) return false;
    if (*updated == content) return true;  // nothing to change, nor a file to make
    return ReplaceFileAtomically(path, *updated);
}

bool WritePrivateProfileStringW(const std::wstring& section, const std::wstring* key,
                                const std::wstring* value, const std::string& path) {
    // The converted strings are passed only where the caller gave a pointer, so a null key or
    // value stays null for the narrow function.
    std::string k = key ? WideToMultiByte(*key, kCodePageUtf8) : std::string();
    std::string v = value ? WideToMultiByte(*value, kCodePageUtf8) : std::string();
    return WritePrivateProfileStringA(WideToMultiByte(section, kCodePageUtf8), key ? &k : nullptr,
                                      value ? &v : nullptr, path);
}

}  // namespace Platform
