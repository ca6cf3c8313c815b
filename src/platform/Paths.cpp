/*
 * Resolves the user's standard folders from XDG variables, HOME or the password database, and
 * splits path strings at "/". GetKnownFolder maps each KnownFolder to a path and strips trailing
 * slashes from the result. Runtime and Cache go through PrivateRuntimeFolder, which may create the
 * cache folder and a private 0700 subfolder, so those lookups can touch the disk.
 */
#include "platform/Paths.h"

#include "platform/FileSystem.h"

#include <pwd.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>

namespace Platform {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// XDG variables must hold absolute paths; anything else is ignored.
std::string AbsoluteEnv(const char* name) {
    std::string value = Env(name);
    return !value.empty() && value[0] == '/' ? value : std::string();
}

std::string StripTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Without a runtime folder from the session, lock files live in the user's
// own cache folder: a fixed name in a shared folder such as /tmp could be
// made first by another account, which would then decide whether this
// user's installer may start.
std::string PrivateRuntimeFolder() {
    std::string cache = AbsoluteEnv("XDG_CACHE_HOME");
    if (cache.empty()) {
        const std::string home = HomeFolder();
        if (home.empty()) return {};
        cache = home + "/.cache";
    }
    cache = StripTrailingSlash(cache);
    // The result of this mkdir is not checked; if the folder is still absent,
    // EnsurePrivateDirectory fails and the result is empty.
    if (!IsDirectory(cache)) MakeDirectory(cache, 0700);
    const std::string path = cache + "/lexivar";
    return EnsurePrivateDirectory(path) ? path : std::string();
}

}  // namespace

std::string ExecutablePath() {
    char buffer[PATH_MAX + 1];
    // readlink writes no terminating NUL, so the returned length n bounds the string.
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

std::string HomeFolder() {
    std::string home = AbsoluteEnv("HOME");
    // HOME takes precedence over the password database only when it is absolute; "/home/u/" comes
    // back as "/home/u".
    if (!home.empty()) return StripTrailingSlash(home);
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // A missing entry, an error, or a buffer too small for the entry all fall through to an empty
    // result.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir)
        return StripTrailingSlash(found->pw_dir);
    return {};
}

std::string GetKnownFolder(KnownFolder folder) {
    std::string value;
    switch (folder) {
        case KnownFolder::AppData:
        case KnownFolder::LocalAppData:
            value = AbsoluteEnv("XDG_DATA_HOME");
            // With neither XDG_DATA_HOME nor a home folder, the value stays empty.
            if (value.empty() && !HomeFolder().empty()) value = HomeFolder() + "/.local/share";
            break;
        case KnownFolder::ProgramFiles:
            // Root gets the system-wide /opt, and every other user gets a folder under their own
            // home.
            if (geteuid() == 0)
                value = "/opt";
            else if (!HomeFolder().empty())
                value = HomeFolder() + "/.local/opt";
            break;
        case KnownFolder::Temp:
            value = AbsoluteEnv("TMPDIR");
            if (value.empty()) value = "/tmp";
            break;
        case KnownFolder::Config:
            value = AbsoluteEnv("XDG_CONFIG_HOME");
            if (value.empty() && !HomeFolder().empty()) value = HomeFolder() + "/.config";
            break;
        case KnownFolder::Runtime:
            value = AbsoluteEnv("XDG_RUNTIME_DIR");
            // An XDG_RUNTIME_DIR that is set but does not name an existing folder falls back to
            // the private cache folder.
            if (value.empty() || !IsDirectory(value)) value = PrivateRuntimeFolder();
            break;
        case KnownFolder::Cache:
            value = PrivateRuntimeFolder();
            break;
    }
    return StripTrailingSlash(value);
}

bool IsPathSeparator(wchar_t c) { return c == L'/'; }

std::string FileNamePart(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Example: "/a" gives "/" because its only slash is the first character, while "/a/b" gives "/a".
std::string DirectoryPart(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The effective uid as decimal text, e.g. "1000".
std::string TempFolderUserTag() { return std::to_string(geteuid()); }

}  // namespace Platform
