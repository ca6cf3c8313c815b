#include "toolkit/skin_archive.h"

#include <7z.h>
#include <7zCrc.h>

#include <cstdlib>
#include <cstring>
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
// What the decoder may hold at once: the unpacked data of one block (at most
// kMaxTotalBytes, checked before any is unpacked) plus the archive's tables,
// whose sizes come from numbers in the headers.
constexpr size_t kMaxDecoderBytes = static_cast<size_t>(kMaxTotalBytes) + 64u * 1024u * 1024u;

std::wstring Fold(std::wstring_view name) {
    std::wstring out = ToLower(name);
    for (auto& c : out)
        if (c == L'\\') c = L'/';
    while (out.starts_with(L"./")) out.erase(0, 2);
    return out;
}

std::mutex g_sharedMutex;
std::map<const void*, std::shared_ptr<SkinArchive>> g_shared;
std::shared_ptr<SkinArchive> g_current;

// The decoder's allocator: refuses what would take the memory it holds past
// kMaxDecoderBytes, so headers that announce millions of entries or a block
// of gigabytes end in an error, not in an exhausted process. Each block
// carries its size in front of it, so that frees can be counted.
struct BoundedAlloc {
    ISzAlloc vt;
    size_t held = 0;
};

constexpr size_t kAllocHeader = alignof(std::max_align_t);

void* BoundedAllocate(ISzAllocPtr p, size_t size) {
    auto* self = reinterpret_cast<BoundedAlloc*>(const_cast<ISzAlloc*>(p));
    if (size == 0) size = 1;
    if (size > kMaxDecoderBytes - self->held) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kAllocHeader));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    self->held += size;
    return block + kAllocHeader;
}

void BoundedFree(ISzAllocPtr p, void* address) {
    if (!address) return;
    auto* self = reinterpret_cast<BoundedAlloc*>(const_cast<ISzAlloc*>(p));
    auto* block = static_cast<unsigned char*>(address) - kAllocHeader;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    self->held -= size;
    std::free(block);
}

// The archive's bytes as the decoder's look-ahead stream: looking hands out
// the bytes in place, nothing is copied.
struct MemoryStream {
    ILookInStream vt;
    std::span<const std::byte> bytes;
    size_t pos = 0;
};

MemoryStream* StreamOf(ILookInStreamPtr p) {
    return reinterpret_cast<MemoryStream*>(const_cast<ILookInStream*>(p));
}

SRes StreamLook(ILookInStreamPtr p, const void** buf, size_t* size) {
    MemoryStream* s = StreamOf(p);
    const size_t left = s->bytes.size() - s->pos;
    if (*size > left) *size = left;
    *buf = s->bytes.data() + s->pos;
    return SZ_OK;
}

SRes StreamSkip(ILookInStreamPtr p, size_t offset) {
    MemoryStream* s = StreamOf(p);
    if (offset > s->bytes.size() - s->pos) return SZ_ERROR_INPUT_EOF;
    s->pos += offset;
    return SZ_OK;
}

SRes StreamRead(ILookInStreamPtr p, void* buf, size_t* size) {
    MemoryStream* s = StreamOf(p);
    const size_t left = s->bytes.size() - s->pos;
    if (*size > left) *size = left;
    if (*size) std::memcpy(buf, s->bytes.data() + s->pos, *size);
    s->pos += *size;
    return SZ_OK;
}

SRes StreamSeek(ILookInStreamPtr p, Int64* pos, ESzSeek origin) {
    MemoryStream* s = StreamOf(p);
    Int64 base = 0;
    if (origin == SZ_SEEK_CUR)
        base = static_cast<Int64>(s->pos);
    else if (origin == SZ_SEEK_END)
        base = static_cast<Int64>(s->bytes.size());
    const Int64 size = static_cast<Int64>(s->bytes.size());
    if (*pos < -base || *pos > size - base) return SZ_ERROR_PARAM;
    s->pos = static_cast<size_t>(base + *pos);
    *pos = static_cast<Int64>(s->pos);
    return SZ_OK;
}

// One opened archive: its tables, the stream over its bytes and the block
// the decoder unpacked last (entries of one solid block share it).
class SevenZip {
public:
    SevenZip() {
        static std::once_flag crcTable;
        std::call_once(crcTable, [] { CrcGenerateTable(); });
        m_alloc.vt = {BoundedAllocate, BoundedFree};
        m_stream.vt = {StreamLook, StreamSkip, StreamRead, StreamSeek};
        SzArEx_Init(&m_db);
    }
    ~SevenZip() {
        BoundedFree(&m_alloc.vt, m_block);
        SzArEx_Free(&m_db, &m_alloc.vt);
    }
    SevenZip(const SevenZip&) = delete;
    SevenZip& operator=(const SevenZip&) = delete;

    bool Open(std::span<const std::byte> bytes) {
        if (bytes.empty()) return false;
        m_stream.bytes = bytes;
        return SzArEx_Open(&m_db, &m_stream.vt, &m_alloc.vt, &m_alloc.vt) == SZ_OK;
    }
    size_t Count() const { return m_db.NumFiles; }
    bool IsFolder(size_t i) const { return SzArEx_IsDir(&m_db, i); }
    uint64_t Size(size_t i) const { return SzArEx_GetFileSize(&m_db, i); }

    // The entry's name, UTF-16 in the archive, as wide text.
    std::wstring Name(size_t i) const {
        std::vector<UInt16> utf16(SzArEx_GetFileNameUtf16(&m_db, i, nullptr));
        SzArEx_GetFileNameUtf16(&m_db, i, utf16.data());
        if (!utf16.empty()) utf16.pop_back();  // the terminating zero
        std::wstring name;
        for (size_t k = 0; k < utf16.size(); ++k) {
            char32_t c = utf16[k];
            if constexpr (sizeof(wchar_t) == 4) {
                if (c >= 0xD800 && c <= 0xDBFF && k + 1 < utf16.size() && utf16[k + 1] >= 0xDC00 &&
                    utf16[k + 1] <= 0xDFFF)
                    c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++k] - 0xDC00);
                else if (c >= 0xD800 && c <= 0xDFFF)
                    c = 0xFFFD;  // half of a pair: no character of its own
            }
            name.push_back(static_cast<wchar_t>(c));
        }
        return name;
    }

    // The entry's bytes, checked against the CRC the archive stores.
    bool Read(size_t i, std::vector<uint8_t>& out) {
        size_t offset = 0;
        size_t got = 0;
        if (SzArEx_Extract(&m_db, &m_stream.vt, static_cast<UInt32>(i), &m_blockIndex, &m_block, &m_blockSize,
                           &offset, &got, &m_alloc.vt, &m_alloc.vt) != SZ_OK)
            return false;
        out.assign(m_block + offset, m_block + offset + got);
        return true;
    }

private:
    BoundedAlloc m_alloc;
    MemoryStream m_stream;
    CSzArEx m_db;
    UInt32 m_blockIndex = 0xFFFFFFFF;
    Byte* m_block = nullptr;
    size_t m_blockSize = 0;
};

bool IsSharperPicture(std::wstring_view path) { return path.find(L"@2x.") != std::wstring_view::npos; }

}  // namespace

void SkinArchive::Add(std::wstring name, std::vector<uint8_t> bytes, bool deferred) {
    std::wstring folded = Fold(name);
    m_entries.push_back({std::move(name), std::move(folded), std::move(bytes), deferred});
}

std::shared_ptr<SkinArchive> SkinArchive::FromMemory(std::span<const std::byte> bytes, bool lasting) {
    SevenZip archive;
    if (!archive.Open(bytes)) return nullptr;

    // Every size is known from the headers: refuse an archive over the limits
    // before any of it is unpacked.
    int64_t total = 0;
    size_t files = 0;
    for (size_t i = 0; i < archive.Count(); ++i) {
        if (archive.IsFolder(i)) continue;
        const uint64_t size = archive.Size(i);
        if (size > static_cast<uint64_t>(kMaxEntryBytes)) return nullptr;
        total += static_cast<int64_t>(size);
        if (total > kMaxTotalBytes || ++files > kMaxEntries) return nullptr;
    }

    auto result = std::shared_ptr<SkinArchive>(new SkinArchive);
    for (size_t i = 0; i < archive.Count(); ++i) {
        if (archive.IsFolder(i)) continue;
        std::wstring name = archive.Name(i);
        if (lasting && IsSharperPicture(name)) {
            result->m_source = bytes;
            result->Add(std::move(name), {}, true);
            continue;
        }
        std::vector<uint8_t> data;
        if (!archive.Read(i, data)) return nullptr;
        result->Add(std::move(name), std::move(data));
    }
    return result;
}

// One more pass over the archive for every deferred entry at once. A pass
// that fails leaves the rest empty: a picture that does not decode falls back
// to its ordinary-scale version.
void SkinArchive::ReadDeferred() const {
    SevenZip archive;
    if (!archive.Open(m_source)) return;
    size_t next = 0;
    for (size_t i = 0; i < archive.Count(); ++i) {
        if (archive.IsFolder(i)) continue;
        // The entries are in the archive's order, so the next deferred one
        // is the only candidate.
        while (next < m_entries.size() && !m_entries[next].deferred) ++next;
        if (next == m_entries.size()) return;
        if (archive.Name(i) != m_entries[next].name) continue;
        std::vector<uint8_t> data;
        if (archive.Size(i) > static_cast<uint64_t>(kMaxEntryBytes) || !archive.Read(i, data)) return;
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
