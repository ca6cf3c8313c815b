#pragma once
// Where things live on this system. Paths are UTF-8 and use "/"; on Windows
// the system's paths keep their "\\", and "/" and "\\" both separate.
#include <string>

namespace Platform {

// On Windows: the roaming application data (AppData, Config), the local one
// (LocalAppData, Runtime), the program files and the user's temporary folder.
enum class KnownFolder {
    AppData,       // ${XDG_DATA_HOME:-~/.local/share}
    LocalAppData,  // same as AppData here
    ProgramFiles,  // /opt for root, else ~/.local/opt
    Temp,          // $TMPDIR or /tmp
    Config,        // ${XDG_CONFIG_HOME:-~/.config}
    Runtime,       // $XDG_RUNTIME_DIR, or a private 0700 ${XDG_CACHE_HOME:-~/.cache}/lexivar
    Cache,         // the private 0700 ${XDG_CACHE_HOME:-~/.cache}/lexivar, which a reboot keeps
};

// Full path of the running executable, empty when it cannot be read.
std::string ExecutablePath();
std::string HomeFolder();
// Without a trailing "/"; empty when the folder cannot be determined.
std::string GetKnownFolder(KnownFolder folder);
// What sets this user's entries apart in the temporary folder: the user id
// where every account shares that folder, empty where it is the user's own.
std::string TempFolderUserTag();

// The separator of the paths we compose: "/", or a backslash on Windows.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif
bool IsPathSeparator(wchar_t c);
// "a/b/c.txt" -> "c.txt"; "a/b/" -> "".
std::string FileNamePart(const std::string& path);
// "a/b/c.txt" -> "a/b"; "c.txt" -> "".
std::string DirectoryPart(const std::string& path);

}  // namespace Platform
