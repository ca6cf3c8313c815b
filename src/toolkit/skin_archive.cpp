#include "toolkit/skin_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <map>
#include <mutex>

#include "platform/CodePage.h"
#include "toolkit/text.h"

namespace toolkit {
namespace {

// Limits that keep a hostile archive from exhausting memory: the real skin is
// about a megabyte, so these are generous.
constexpr int64_t kMaxEntryBytes = 64ll * 1024 * 1024;
constexpr int64_t kMaxTotalBytes = 256ll * 1024 * 1024;
constexpr size_t kMaxEntries = 10000;

std::wstring Fold(std::wstring_view name) {
    std::wstring out = ToLower(name);
    for (auto& c : out)
        if (c == L'\\') c = L'/';
    while (out.starts_with(L"./")) out.erase(0, 2);
    return out;
}

struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

bool ReadEntryBytes(archive* a, int64_t size, std::vector<uint8_t>& out) {
    out.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < out.size()) {
        la_ssize_t n = archive_read_data(a, out.data() + done, out.size() - done);
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return true;
}

std::mutex g_sharedMutex;
std::map<const void*, std::shared_ptr<SkinArchive>> g_shared;
std::shared_ptr<SkinArchive> g_current;

}  // namespace

void SkinArchive::Add(std::wstring name, std::vector<uint8_t> bytes, bool deferred) {
    std::wstring folded = Fold(name);
    m_entries.push_back({std::move(name), std::move(folded), std::move(bytes), deferred});
}

namespace {

using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

ArchivePtr OpenArchive(std::span<const std::byte> bytes) {
    if (bytes.empty()) return nullptr;
    ArchivePtr a(archive_read_new());
    // The skin is a 7z archive and nothing else: other formats and outer
    // compression are neither needed nor worth their code in the installer.
    archive_read_support_format_7zip(a.get());
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) return nullptr;
    return a;
}

bool IsSharperPicture(std::string_view path) { return path.find("@2x.") != std::string_view::npos; }

// The entry's name as UTF-8, or as the archive stored it; null without one.
const char* EntryPath(archive_entry* entry) {
    const char* path = archive_entry_pathname_utf8(entry);
    return path ? path : archive_entry_pathname(entry);
}

}  // namespace

std::shared_ptr<SkinArchive> SkinArchive::FromMemory(std::span<const std::byte> bytes, bool lasting) {
    ArchivePtr a = OpenArchive(bytes);
    if (!a) return nullptr;

    auto result = std::shared_ptr<SkinArchive>(new SkinArchive);
    int64_t total = 0;
    archive_entry* entry = nullptr;
    while (true) {
        int rc = archive_read_next_header(a.get(), &entry);
        if (rc == ARCHIVE_EOF) break;
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return nullptr;
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        total += size;
        if (size < 0 || size > kMaxEntryBytes || total > kMaxTotalBytes || result->Count() >= kMaxEntries)
            return nullptr;
        const char* path = EntryPath(entry);
        if (!path) return nullptr;
        if (lasting && IsSharperPicture(path)) {
            result->m_source = bytes;
            result->Add(Platform::Utf8ToWide(path), {}, true);
            continue;  // libarchive skips the data on the next header
        }
        std::vector<uint8_t> data;
        if (!ReadEntryBytes(a.get(), size, data)) return nullptr;
        result->Add(Platform::Utf8ToWide(path), std::move(data));
    }
    return result;
}

// One more pass over the archive for every deferred entry at once. A pass
// that fails leaves them empty: a picture that does not decode falls back to
// its ordinary-scale version.
void SkinArchive::ReadDeferred() const {
    ArchivePtr a = OpenArchive(m_source);
    if (!a) return;
    size_t next = 0;
    archive_entry* entry = nullptr;
    while (archive_read_next_header(a.get(), &entry) == ARCHIVE_OK) {
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        const char* path = EntryPath(entry);
        // The entries are in the archive's order, so the next deferred one
        // is the only candidate.
        while (next < m_entries.size() && !m_entries[next].deferred) ++next;
        if (next == m_entries.size()) return;
        if (!path || Platform::Utf8ToWide(path) != m_entries[next].name) continue;
        const int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        std::vector<uint8_t> data;
        if (size < 0 || size > kMaxEntryBytes || !ReadEntryBytes(a.get(), size, data)) return;
        m_entries[next++].bytes = std::move(data);
    }
}

std::shared_ptr<SkinArchive> SkinArchive::FromDirectory(const std::filesystem::path& root) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) return nullptr;
    auto result = std::shared_ptr<SkinArchive>(new SkinArchive);
    int64_t total = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        auto size = static_cast<int64_t>(it->file_size(ec));
        total += size;
        if (ec || size > kMaxEntryBytes || total > kMaxTotalBytes) return nullptr;
        std::ifstream in(it->path(), std::ios::binary);
        std::vector<uint8_t> data(static_cast<size_t>(size));
        in.read(reinterpret_cast<char*>(data.data()), size);
        auto relative = std::filesystem::relative(it->path(), root, ec);
        result->Add(Platform::Utf8ToWide(relative.generic_string()), std::move(data));
    }
    return result;
}

const SkinArchive::Entry* SkinArchive::Find(std::wstring_view name) const {
    std::wstring folded = Fold(name);
    for (const auto& e : m_entries)
        if (e.folded == folded) {
            if (e.deferred) std::call_once(m_deferredOnce, [this] { ReadDeferred(); });
            return &e;
        }
    return nullptr;
}

std::optional<std::string> SkinArchive::ReadLayout(std::wstring_view name) const {
    const Entry* e = Find(name);
    if (!e || e->bytes.empty() || e->bytes.size() > kMaxLayoutBytes) return std::nullopt;
    return std::string(e->bytes.begin(), e->bytes.end());
}

std::shared_ptr<SkinArchive> OpenSharedSkinArchive(std::span<const std::byte> bytes) {
    std::lock_guard lock(g_sharedMutex);
    auto& slot = g_shared[bytes.data()];
    if (!slot) slot = SkinArchive::FromMemory(bytes, true);
    if (slot) g_current = slot;
    return slot;
}

std::shared_ptr<SkinArchive> CurrentSkinArchive() {
    std::lock_guard lock(g_sharedMutex);
    return g_current;
}

void SetCurrentSkinArchive(std::shared_ptr<SkinArchive> archive) {
    std::lock_guard lock(g_sharedMutex);
    g_current = std::move(archive);
}

}  // namespace toolkit
