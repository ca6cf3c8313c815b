#include "child_fixture.h"

#include <fstream>

void PlaceScriptedChild(const std::filesystem::path& path, const std::vector<std::string>& script) {
    std::filesystem::create_directories(path.parent_path());
    // Removed first: the C++ library of the Windows build refuses to copy
    // over an existing file, whatever the options say.
    std::filesystem::remove(path);
    std::filesystem::copy_file(SCRIPTED_CHILD, path);
    std::filesystem::path file = path;
    std::ofstream out(file += ".script", std::ios::trunc);
    for (const auto& line : script) out << line << '\n';
}

std::vector<std::string> RecordedArguments(const std::filesystem::path& path) {
    std::vector<std::string> args;
    std::filesystem::path file = path;
    std::ifstream in(file += ".args", std::ios::binary);
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    return args;
}
