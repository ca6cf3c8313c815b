/*
 * Reports the size and free space of the volume holding a path by walking up from that path to the
 * nearest ancestor that exists and reading statvfs there.
 */
#include "platform/DiskSpace.h"

#include "platform/Paths.h"

#include <sys/statvfs.h>
#include <cerrno>

namespace Platform {

int QueryDiskSpace(const std::string& path, DiskSpace& space) {
    if (path.empty() || path[0] != '/') return EINVAL;
    std::string probe = path;
    struct statvfs st {};
    // Only a missing entry (ENOENT) or a non-folder component (ENOTDIR) moves the probe up one
    // level; other errors are returned as they are.
    while (statvfs(probe.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) return errno;
        if (probe == "/") return ENOENT;
        probe = DirectoryPart(probe);
    }
    // f_bavail leaves out blocks reserved for root, so it can be below totalFreeBytes; widening to
    // 64 bits before multiplying avoids overflow.
    space.freeBytesForCaller = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    space.totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
    space.totalFreeBytes = static_cast<uint64_t>(st.f_bfree) * st.f_frsize;
    return 0;
}

}  // namespace Platform
