#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

// The window skin: layouts and images, decoded once into memory. Names are
// looked up with "\" read as "/" and without regard to letter case; the first
// matching entry wins.
class SkinArchive final {
public:
    struct Entry {
        std::wstring name;
        std::wstring folded;  // lower case, "/" separators
        std::vector<uint8_t> bytes;
        bool deferred = false;  // a "@2x" picture, read when first asked for
    };

    // Decodes a 7z archive held in memory; null when the bytes are not a
    // readable 7z archive, an entry fails its CRC or the archive is over the
    // limits on sizes and entry counts. With `lasting` (bytes that live as
    // long as the process, as linked resources do) the twice-as-large "@2x"
    // pictures are read only when one is first looked up: a screen at the
    // ordinary scale never needs them, and reading them at every start costs
    // more than the rest of the skin together.
    static std::shared_ptr<SkinArchive> FromMemory(std::span<const std::byte> bytes, bool lasting = false);
    // The same lookup over the files below a folder; used by the render tool
    // and tests, where the skin has not been packed yet.
    static std::shared_ptr<SkinArchive> FromDirectory(const std::filesystem::path& root);

    const Entry* Find(std::wstring_view name) const;
    // A layout text, or nothing when it is missing, empty or over 4 MiB.
    std::optional<std::string> ReadLayout(std::wstring_view name) const;
    size_t Count() const { return m_entries.size(); }

    static constexpr size_t kMaxLayoutBytes = 4u * 1024u * 1024u;

private:
    void Add(std::wstring name, std::vector<uint8_t> bytes, bool deferred = false);
    void ReadDeferred() const;
    // Deferred entries get their bytes once, under m_deferredOnce, and never
    // change afterwards; the rest never change after the archive is made.
    mutable std::vector<Entry> m_entries;
    std::span<const std::byte> m_source;  // the lasting bytes, when entries wait
    mutable std::once_flag m_deferredOnce;
};

// The process keeps one opened archive per resource: the first window opens
// it, every later window reuses it. The bytes must live as long as the
// process, as linked resources do.
std::shared_ptr<SkinArchive> OpenSharedSkinArchive(std::span<const std::byte> bytes);
// The archive opened last (for code that reads texts from the skin).
std::shared_ptr<SkinArchive> CurrentSkinArchive();
void SetCurrentSkinArchive(std::shared_ptr<SkinArchive> archive);

}  // namespace toolkit
