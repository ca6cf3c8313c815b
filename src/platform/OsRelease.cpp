/*
 * Reads the system's os-release file and takes NAME, VERSION_ID and PRETTY_NAME from its KEY=value
 * lines, removing shell-style quoting from the values.
 */
#include "platform/OsRelease.h"

#include "platform/FileSystem.h"

namespace Platform {
namespace {

std::string UnquoteShellValue(std::string_view value) {
    // Strips one pair of matching outer quotes, so "Fedora" becomes Fedora; a lone or mismatched
    // quote is kept.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash keeps the next character literally, so a\"b gives a"b; a trailing backslash
        // stays.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

}  // namespace

OsRelease ParseOsRelease(std::string_view content) {
    OsRelease release;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        std::string_view line =
            content.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? content.size() : nl + 1;
        auto eq = line.find('=');
        // Lines without "=" are skipped, keys other than the three are ignored, and a repeated key
        // keeps its last value.
        if (eq == std::string_view::npos) continue;
        std::string_view key = line.substr(0, eq);
        std::string value = UnquoteShellValue(line.substr(eq + 1));
        if (key == "NAME")
            release.name = value;
        else if (key == "VERSION_ID")
            release.versionId = value;
        else if (key == "PRETTY_NAME")
            release.prettyName = value;
    }
    return release;
}

OsRelease ReadOsRelease() {
    // /usr/lib/os-release is read only when /etc/os-release is missing, unreadable or over 64 KiB;
    // with neither, every field stays empty.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        if (auto content = ReadWholeFile(path, 64 * 1024)) return ParseOsRelease(*content);
    }
    return {};
}

}  // namespace Platform
