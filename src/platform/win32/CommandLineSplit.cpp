#include "platform/CommandLineSplit.h"

#include <windows.h>

#include <shellapi.h>

namespace Platform {

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine) {
    std::vector<std::wstring> args;
    // An empty text names no program; the system would answer with our own path.
    if (commandLine.empty()) return args;
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(commandLine.c_str(), &count);
    if (split == nullptr) return args;
    for (int i = 0; i < count; ++i) args.emplace_back(split[i]);
    LocalFree(split);
    return args;
}

std::wstring GetProcessCommandLine() { return GetCommandLineW(); }

}  // namespace Platform
