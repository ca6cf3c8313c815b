/*
 * Answers the oracle tables by calling the Windows functions themselves. Each of command-line
 * splitting, private-profile reads and writes and code-page conversion goes straight to its system
 * call, and the result is copied into standard strings. Paths arrive as narrow bytes and are
 * widened one byte to one character before the profile calls.
 */
#pragma once
// The system's own answers to the oracle tables: the Windows functions called
// directly, never through our platform layer.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/oracle_tables.h"

namespace oracle {

// Each byte becomes the character with the same number, with no code page involved: byte 0x41
// gives U+0041 and byte 0xE9 gives U+00E9.
inline std::wstring Widen(const std::string& text) {
    std::wstring out(text.size(), L'\0');
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<unsigned char>(text[i]);
    return out;
}

class SystemSubject final : public oracle::Subject {
public:
    std::vector<std::wstring> SplitCommandLine(const std::wstring& line) override {
        int count = 0;
        // The system hands back the argument array as one block, freed with LocalFree once the
        // strings are copied out; a null result gives an empty list.
        LPWSTR* args = CommandLineToArgvW(line.c_str(), &count);
        std::vector<std::wstring> out;
        if (args == nullptr) return out;
        for (int i = 0; i < count; ++i) out.emplace_back(args[i]);
        LocalFree(args);
        return out;
    }

    std::wstring ReadProfile(const std::wstring& section, const std::wstring& key,
                             const std::wstring& fallback, size_t bufferChars,
                             const std::string& path) override {
        // One zeroed slot more than the size passed to the call, so the buffer has storage even
        // when bufferChars is 0; the count returned leaves out the terminating zero.
        std::vector<wchar_t> buffer(bufferChars + 1, L'\0');
        DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), fallback.c_str(), buffer.data(),
                                           static_cast<DWORD>(bufferChars), Widen(path).c_str());
        return std::wstring(buffer.data(), n);
    }

    bool WriteProfile(const std::wstring& section, const std::wstring* key, const std::wstring* value,
                      const std::string& path) override {
        return WritePrivateProfileStringW(section.c_str(), key ? key->c_str() : nullptr,
                                          value ? value->c_str() : nullptr, Widen(path).c_str()) != FALSE;
    }

    std::wstring ToWide(const std::string& bytes, unsigned int codePage) override {
        // With -1 the converter reads up to the first zero and counts it too, so "ab" gives 3 and
        // an empty text gives 1; only a failed call gives n <= 0, and then the answer is empty.
        int n = MultiByteToWideChar(codePage, 0, bytes.c_str(), -1, nullptr, 0);
        if (n <= 0) return {};
        std::wstring out(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(codePage, 0, bytes.c_str(), -1, out.data(), n);
        out.resize(static_cast<size_t>(n) - 1);  // the terminating zero
        return out;
    }

    std::string ToNarrow(const std::wstring& text, unsigned int codePage) override {
        int n = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        if (n <= 0) return {};
        std::string out(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(codePage, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
        out.resize(static_cast<size_t>(n) - 1);
        return out;
    }
};

}  // namespace oracle
