/*
 * Reads the skin archive linked into the test program from memory with libarchive's 7-Zip reader.
 * It keeps each file's bytes under its stored path and counts folder entries. Entries are looked
 * up by a path folded to forward slashes and lower case, so a layout's backslash path finds the
 * archive's entry. PNG bytes are decoded to report their pixel size.
 */
#include "skin/skin_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>

#include "platform/Resources.h"
#include "toolkit/image.h"

namespace skintest {

Archive ReadLinkedSkin() {
    Archive result;
    const Platform::ResourceBytes bytes = Platform::FindResourceBytes("ZIPRES", 147);
    archive* reader = archive_read_new();
    archive_read_support_format_7zip(reader);
    // If the bytes cannot be opened, the caller gets an empty Archive rather than an error.
    if (archive_read_open_memory(reader, bytes.data(), bytes.size()) != ARCHIVE_OK) {
        archive_read_free(reader);
        return result;
    }
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        if (archive_entry_filetype(entry) == AE_IFDIR) {
            ++result.folders;
            continue;
        }
        // The buffer is sized from the header's stated size.
        Bytes data(static_cast<std::size_t>(archive_entry_size(entry)));
        const la_ssize_t got = archive_read_data(reader, data.data(), data.size());
        // A short read trims the buffer to what arrived. A negative result leaves it at the
        // header's size.
        if (got >= 0) data.resize(static_cast<std::size_t>(got));
        result.files.emplace(archive_entry_pathname(entry), std::move(data));
    }
    archive_read_free(reader);
    return result;
}

std::string FoldPath(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// This is a linear scan that folds every stored name on each lookup. The first name that folds
// equal wins, and nullptr means no match.
const Bytes* FindEntry(const Archive& archive, std::string path) {
    const std::string wanted = FoldPath(std::move(path));
    for (const auto& [name, data] : archive.files) {
        if (FoldPath(name) == wanted) return &data;
    }
    return nullptr;
}

std::optional<PngSize> DecodePng(const Bytes& bytes) {
    const toolkit::SurfacePtr surface = toolkit::DecodePng(bytes);
    // An undecodable image yields no surface, which is reported as nullopt.
    if (!surface) return std::nullopt;
    return PngSize{surface->PixelWidth(), surface->PixelHeight()};
}

}  // namespace skintest
