/*
 * Extracts a byte range of the package file, read as an archive, into a destination folder.
 * ReadRegion hands libarchive only the region's bytes. Relocate checks each entry's name and link
 * targets and rewrites the name to an absolute path under dest, and the disk writer creates the
 * entry there. Extraction records each file written and each folder this run created, in creation
 * order, so a refused entry or a write failure can be undone by RollBack before the result is
 * returned.
 */
#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "payload.h"

namespace lexivar::package {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kReadBlock = 1 << 20;

// Feeds libarchive exactly the payload region of the package file.
struct RegionSource final {
    std::FILE* m_file = nullptr;
    // Counts down to zero, so reading stops at the region's end and the trailer is never handed to
    // libarchive. The buffer is reused for every block.
    std::uint64_t m_remaining = 0;
    std::vector<char> m_buffer = std::vector<char>(kReadBlock);
};

la_ssize_t ReadRegion(struct archive*, void* data, const void** out) {
    auto* src = static_cast<RegionSource*>(data);
    // Reads at most one block; once nothing remains it returns 0, which libarchive takes as the
    // end of input.
    std::size_t want =
        src->m_remaining < kReadBlock ? static_cast<std::size_t>(src->m_remaining) : kReadBlock;
    std::size_t got = want ? std::fread(src->m_buffer.data(), 1, want, src->m_file) : 0;
    src->m_remaining -= got;
    *out = src->m_buffer.data();
    return static_cast<la_ssize_t>(got);
}

struct Extraction final {
    // Refers to the caller's path, so an Extraction must not outlive it.
    const fs::path& m_dest;
    ExtractResult m_result;

    bool Fail(const std::string& message) {
        m_result.m_ok = false;
        m_result.m_error = message;
        return false;
    }

    // Removes everything this run wrote, newest first, so a refused payload
    // leaves the folder as it was.
    void RollBack() {
        std::error_code ec;
        // Files go first, then folders deepest first, because a folder can be removed only once it
        // is empty. Errors are ignored so one stuck entry does not stop the rest.
        for (auto it = m_result.m_files.rbegin(); it != m_result.m_files.rend(); ++it) fs::remove(*it, ec);
        for (auto it = m_result.m_dirs.rbegin(); it != m_result.m_dirs.rend(); ++it) fs::remove(*it, ec);
        m_result.m_files.clear();
        m_result.m_dirs.clear();
    }

    void NoteCreatedDirs(const fs::path& target) {
        std::vector<fs::path> missing;
        // Walks up from the entry's folder towards dest and stops at the first level that exists.
        // For dest/a/b/c.txt with a missing, it collects dest/a/b and dest/a, then records them as
        // dest/a, dest/a/b.
        for (fs::path p = target.parent_path(); p != m_dest && !p.empty() && !fs::exists(p);
             p = p.parent_path())
            missing.push_back(p);
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) m_result.m_dirs.push_back(it->string());
    }
};

bool CopyData(struct archive* in, struct archive* out) {
    const void* buf = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        int r = archive_read_data_block(in, &buf, &size, &offset);
        if (r == ARCHIVE_EOF) return true;
        if (r != ARCHIVE_OK) return false;
        if (archive_write_data_block(out, buf, size, offset) != ARCHIVE_OK) return false;
    }
}

// Names the entry after its place under dest; false when it would escape.
bool Relocate(struct archive_entry* entry, const fs::path& dest, fs::path& target) {
    const char* name = archive_entry_pathname(entry);
    // The name and any hard-link target are both checked; the target is then made absolute under
    // dest to match the rewritten names.
    if (!name || !IsContainedEntryPath(name)) return false;
    if (const char* link = archive_entry_hardlink(entry)) {
        if (!IsContainedEntryPath(link)) return false;
        archive_entry_set_hardlink(entry, (dest / link).c_str());
    }
    if (const char* sym = archive_entry_symlink(entry)) {
        // A link is resolved from its own folder, so judge the joined path.
        fs::path joined = fs::path(name).parent_path() / sym;
        if (fs::path(sym).is_absolute() || !IsContainedEntryPath(joined.lexically_normal().string()))
            return false;
    }
    // The absolute name replaces the archive's relative one, so the disk writer places the entry
    // under dest whatever the working folder is.
    target = dest / fs::path(name).lexically_normal();
    archive_entry_set_pathname(entry, target.c_str());
    return true;
}

}  // namespace

bool IsContainedEntryPath(const std::string& path) {
    // Counts how deep the path goes, part by part. Any step above the start, or a path that ends
    // at the start itself, is refused: a/../.. fails at -1, and ./a/.. ends at 0.
    if (path.empty() || path[0] == '/') return false;
    int depth = 0;
    std::istringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
    }
    return depth > 0;
}

ExtractResult ExtractPayload(const fs::path& file, const PayloadRegion& region, const fs::path& dest,
                             const std::function<void(double)>& progress) {
    Extraction x{dest, {}};
    RegionSource src;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
    // The offset positions the stream at the archive start. If opening or seeking fails, an error
    // result is returned with nothing written.
    if (!f || std::fseek(f.get(), static_cast<long>(region.m_offset), SEEK_SET) != 0) {
        x.Fail("cannot read the package payload");
        return x.m_result;
    }
    src.m_file = f.get();
    src.m_remaining = region.m_size;

    std::unique_ptr<struct archive, int (*)(struct archive*)> in(archive_read_new(), &archive_read_free);
    archive_read_support_filter_all(in.get());
    archive_read_support_format_all(in.get());
    std::unique_ptr<struct archive, int (*)(struct archive*)> out(archive_write_disk_new(),
                                                                  &archive_write_free);
    // Besides restoring times and permissions, the writer refuses .. parts and writing through
    // symlinks, a second check after Relocate. Absolute names stay allowed, and the rewritten
    // names need that.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    if (archive_read_open(in.get(), &src, nullptr, &ReadRegion, nullptr) != ARCHIVE_OK) {
        x.Fail("the package payload is damaged");
        return x.m_result;
    }

    bool ok = true;
    struct archive_entry* entry = nullptr;
    for (;;) {
        int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        // Warnings are accepted; only failed or fatal header reads stop extraction.
        if (r < ARCHIVE_WARN) {
            ok = x.Fail("the package payload is damaged");
            break;
        }
        fs::path target;
        if (!Relocate(entry, dest, target)) {
            ok = x.Fail(std::string("refused payload entry outside the folder: ") +
                        archive_entry_pathname(entry));
            break;
        }
        const bool isDir = archive_entry_filetype(entry) == AE_IFDIR;
        // Whether the target existed is checked before writing, and missing parent folders are
        // noted before the header write creates them.
        const bool existed = fs::exists(fs::symlink_status(target));
        x.NoteCreatedDirs(target);
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK || !CopyData(in.get(), out.get()) ||
            archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            ok = x.Fail("cannot write " + target.string());
            break;
        }
        // A folder is recorded only if this run made it, while every non-folder entry counts as a
        // written file.
        if (isDir && !existed) x.m_result.m_dirs.push_back(target.string());
        if (!isDir) x.m_result.m_files.push_back(target.string());
        // The share is the raw payload bytes read so far divided by the region size, which must be
        // nonzero to avoid dividing by zero. It is reported once per finished entry.
        if (progress && region.m_size)
            progress(static_cast<double>(archive_filter_bytes(in.get(), -1)) /
                     static_cast<double>(region.m_size));
    }
    // Closing the writer completes its deferred work, so a failure here also rolls everything
    // back.
    if (ok && archive_write_close(out.get()) != ARCHIVE_OK) ok = x.Fail("cannot finish writing the files");
    if (!ok) {
        x.RollBack();
        return x.m_result;
    }
    x.m_result.m_ok = true;
    return x.m_result;
}

}  // namespace lexivar::package
