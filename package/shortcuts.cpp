#include "shortcuts.h"

#include <cstdlib>
#include <fstream>

namespace lexivar::package {
namespace fs = std::filesystem;
namespace {

fs::path FromEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? fs::path(v) : fs::path();
}

// An Exec argument: quoted, with the characters the quoting reserves escaped,
// then backslashes doubled once more for the string level of the entry file.
std::string QuoteExecArgument(const std::string& arg) {
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted) {
        out += c;
        if (c == '\\') out += '\\';
    }
    return out;
}

fs::path ConfigFolder() {
    if (auto d = FromEnv("XDG_CONFIG_HOME"); !d.empty()) return d;
    auto home = FromEnv("HOME");
    return home.empty() ? home : home / ".config";
}

fs::path DataFolder() {
    if (auto d = FromEnv("XDG_DATA_HOME"); !d.empty()) return d;
    auto home = FromEnv("HOME");
    return home.empty() ? home : home / ".local/share";
}

// The desktop folder the user's "user-dirs.dirs" names (a line such as
// XDG_DESKTOP_DIR="$HOME/桌面"); empty when it names none we can use.
fs::path UserDirsDesktop(const fs::path& home) {
    std::ifstream in(ConfigFolder() / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DESKTOP_DIR=\"";
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        const std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME/", 0) == 0 && !home.empty()) return home / value.substr(6);
        // Only absolute paths mean a folder; "$HOME" alone would put entries into the home itself.
        if (!value.empty() && value.front() == '/') return value;
    }
    return {};
}

}  // namespace

fs::path DesktopFolder() {
    if (auto d = FromEnv("XDG_DESKTOP_DIR"); !d.empty()) return d;
    auto home = FromEnv("HOME");
    if (auto d = UserDirsDesktop(home); !d.empty()) return d;
    return home.empty() ? home : home / "Desktop";
}

fs::path ApplicationMenuFolder() {
    const fs::path data = DataFolder();
    return data.empty() ? data : data / "applications";
}

fs::path IconThemeFolder() {
    const fs::path data = DataFolder();
    return data.empty() ? data : data / "icons/hicolor" / kIconSize / "apps";
}

std::string DesktopEntryText(const fs::path& folder) {
    return "[Desktop Entry]\nType=Application\nName=Lexivar\nComment=Document translation\nExec=" +
           QuoteExecArgument((folder / "lexivar.exe").string()) + "\nPath=" + folder.string() +
           "\nIcon=" + kIconName + "\nStartupWMClass=" + kWindowClass +
           "\nTerminal=false\nCategories=Office;\n";
}

bool WriteDesktopEntry(const fs::path& dir, const fs::path& folder, fs::path& written) {
    if (dir.empty()) return false;
    std::error_code ec;
    fs::create_directories(dir, ec);
    written = dir / "lexivar.desktop";
    std::ofstream out(written, std::ios::trunc);
    out << DesktopEntryText(folder);
    if (!out.flush()) return false;
    out.close();
    fs::permissions(written, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
    return true;
}

}  // namespace lexivar::package
