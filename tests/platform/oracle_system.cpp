// The system's own answers to the oracle tables: a Windows program that calls
// the Windows functions directly (never our platform layer) and prints one
// answer per line on its standard output.
//   oracle_system FOLDER   FOLDER: where the profile files are made
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/oracle_tables.h"

namespace {

std::wstring Widen(const std::string& text) {
    std::wstring out(text.size(), L'\0');
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<unsigned char>(text[i]);
    return out;
}

class SystemSubject final : public oracle::Subject {
public:
    std::vector<std::wstring> SplitCommandLine(const std::wstring& line) override {
        int count = 0;
        LPWSTR* args = CommandLineToArgvW(line.c_str(), &count);
        std::vector<std::wstring> out;
        if (args == nullptr) return out;
        for (int i = 0; i < count; ++i) out.emplace_back(args[i]);
        LocalFree(args);
        return out;
    }

    std::wstring GetProfileString(const std::wstring& section, const std::wstring& key,
                                  const std::wstring& fallback, size_t bufferChars,
                                  const std::string& path) override {
        std::vector<wchar_t> buffer(bufferChars + 1, L'\0');
        DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), fallback.c_str(), buffer.data(),
                                           static_cast<DWORD>(bufferChars), Widen(path).c_str());
        return std::wstring(buffer.data(), n);
    }

    bool WriteProfileString(const std::wstring& section, const std::wstring* key, const std::wstring* value,
                            const std::string& path) override {
        return WritePrivateProfileStringW(section.c_str(), key ? key->c_str() : nullptr,
                                          value ? value->c_str() : nullptr, Widen(path).c_str()) != FALSE;
    }

    std::wstring ToWide(const std::string& bytes, unsigned int codePage) override {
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: oracle_system FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    SystemSubject subject;
    const std::string text = oracle::FormatAnswers(oracle::RunTables(subject, folder));
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
