/*
 * Scans the numeric folders of /proc, skipping this process and, with ownOnly, any folder not
 * owned by the effective user, and keeps each id whose exe link or argv[0] has exactly the wanted
 * base name. The ids come back sorted, since readdir gives no order.
 */
#include "platform/ProcessList.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace Platform {
namespace {

std::string ExeBaseName(const std::string& procDir) {
    char buffer[PATH_MAX + 1];
    // readlink adds no terminating zero, so the length n builds the string; failure yields an
    // empty name that matches nothing.
    ssize_t n = readlink((procDir + "/exe").c_str(), buffer, PATH_MAX);
    if (n <= 0) return {};
    std::string path(buffer, static_cast<size_t>(n));
    // For example "/usr/bin/app (deleted)" becomes "app"; a path that is only the suffix is left
    // whole.
    const std::string deleted = " (deleted)";  // the file was replaced while it runs
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return FileNamePart(path);
}

std::string Argv0BaseName(const std::string& procDir) {
    auto cmdline = ReadWholeFile(procDir + "/cmdline", 1u << 16);
    if (!cmdline || cmdline->empty()) return {};
    // Arguments in cmdline are zero-separated, so argv[0] ends at the first zero.
    return FileNamePart(cmdline->substr(0, cmdline->find('\0')));
}

}  // namespace

std::vector<uint32_t> FindProcessesByImageName(const std::string& imageName, bool ownOnly) {
    std::vector<uint32_t> found;
    if (imageName.empty()) return found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    const uint32_t self = static_cast<uint32_t>(getpid());
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        unsigned long pid = std::strtoul(entry->d_name, &end, 10);
        // Skips entries such as "self" that are not wholly digits.
        if (end == entry->d_name || *end != '\0' || pid == self || pid > UINT32_MAX) continue;
        std::string dir = std::string("/proc/") + entry->d_name;
        // A process's folder belongs to the user it runs as.
        struct stat info {};
        if (ownOnly && (stat(dir.c_str(), &info) != 0 || info.st_uid != geteuid())) continue;
        if (ExeBaseName(dir) == imageName || Argv0BaseName(dir) == imageName)
            found.push_back(static_cast<uint32_t>(pid));
    }
    closedir(proc);
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace Platform
