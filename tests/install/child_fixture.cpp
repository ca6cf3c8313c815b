/*
 * Copies the SCRIPTED_CHILD program to a chosen path with a sibling ".script" file, and reads back
 * the NUL-separated arguments the copy stored in a sibling ".args" file. It also turns wide text
 * into \xNN escapes of its ANSI-page bytes, for use inside scripts.
 */
#include "child_fixture.h"

#include <cstdio>
#include <fstream>

#include "utils/Text.h"

void PlaceScriptedChild(const std::filesystem::path& path, const std::vector<std::string>& script) {
    std::filesystem::create_directories(path.parent_path());
    // Removed first: the C++ library of the Windows build refuses to copy
    // over an existing file, whatever the options say.
    std::filesystem::remove(path);
    std::filesystem::copy_file(SCRIPTED_CHILD, path);
    std::filesystem::path file = path;
    // The suffix is appended to a copy, so path itself is untouched. Truncating drops any older
    // script.
    std::ofstream out(file += ".script", std::ios::trunc);
    for (const auto& line : script) out << line << '\n';
}

std::vector<std::string> RecordedArguments(const std::filesystem::path& path) {
    std::vector<std::string> args;
    std::filesystem::path file = path;
    std::ifstream in(file += ".args", std::ios::binary);
    // A missing ".args" file fails the stream at once and yields an empty list.
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    return args;
}

std::string InAnsiPage(const std::wstring& text) {
    std::string out;
    for (const unsigned char c : Utils::ToNarrow(text, Utils::kCodePageAnsi)) {
        char escape[8];
        // For example, the byte 0xC3 becomes the four characters \xC3.
        std::snprintf(escape, sizeof escape, "\\x%02X", c);
        out += escape;
    }
    return out;
}
