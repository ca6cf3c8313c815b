/*
 * Hashes data through Platform::Md5 while keeping one flag that records whether every step so far
 * succeeded. Once an update, a file open or a short read fails, the flag stays false, later data
 * is ignored, and Finish returns empty. Finish also clears the flag, so each stream gives at most
 * one digest.
 */
#include "utils/Md5.h"

#include "platform/FileSystem.h"
#include "utils/Text.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace Utils {

void Md5Stream::Update(const void* data, size_t size) {
    if (m_usable) m_usable = m_md5.Update(data, size);
}

bool Md5Stream::UpdateFromFile(const std::string& path, std::uint64_t size) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(Platform::OpenForReading(path), &std::fclose);
    // Clearing the flag here keeps the loop from running, so fread never sees a null file.
    if (!file) m_usable = false;
    std::vector<unsigned char> block(1u << 20);
    while (m_usable && size > 0) {
        const size_t want = static_cast<size_t>(std::min<std::uint64_t>(block.size(), size));
        const size_t got = std::fread(block.data(), 1, want, file.get());
        Update(block.data(), got);
        // A short read means the file held fewer than `size` bytes or failed; the bytes that
        // arrived were hashed, but Finish will return empty.
        if (got != want) m_usable = false;
        size -= got;
    }
    return m_usable;
}

std::string Md5Stream::Finish() {
    if (!m_usable) return {};
    m_usable = false;
    const std::optional<Platform::Md5Digest> digest = m_md5.Finish();
    if (!digest) return {};
    return LowerHex(digest->data(), digest->size());
}

}  // namespace Utils
