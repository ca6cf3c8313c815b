/*
 * Gathers written pieces into 1 MiB blocks and writes each with one call. After each block it
 * starts the write-out and drops from the cache everything more than 16 MiB behind. It then hands
 * the block to the digests, taking back a buffer to fill next. A failed block sets m_failed, after
 * which nothing more is written.
 */
#include "download/BodyFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "download/BackgroundDigests.h"

BodyFile::BodyFile(const std::string& path, Mode mode, BackgroundDigests* digests) : m_digests(digests) {
    // An earlier file (or a link planted in its place) goes; the link's
    // target is not touched. Anything else at the name is left to refuse.
    if (mode == Mode::Fresh) {
        std::error_code error;
        const auto type = std::filesystem::symlink_status(path, error).type();
        // Only a plain file or a link itself is removed; a directory or other entry stays and
        // makes Create fail.
        if (type == std::filesystem::file_type::regular || type == std::filesystem::file_type::symlink)
            std::filesystem::remove(path, error);
    }
    m_file = Platform::StagedFile::Create(path, mode == Mode::Resume);
    if (!m_file) return;
    m_block.reserve(kBlockBytes);
    // Bytes an earlier attempt left are not this writer's to move.
    m_end = m_dropped = std::max<std::int64_t>(m_file.Size(), 0);
}

BodyFile::~BodyFile() { Close(); }

bool BodyFile::Write(const char* data, size_t size) {
    while (size > 0 && !m_failed) {
        const size_t n = std::min(size, kBlockBytes - m_block.size());
        m_block.insert(m_block.end(), data, data + n);
        data += n;
        size -= n;
        if (m_block.size() == kBlockBytes) WriteBlock();
    }
    return !m_failed;
}

// For example, with m_dropped 0, block 17 brings m_end to 17 MiB, which is more than 16 MiB ahead,
// so DropWritten(0, 1 MiB) runs and m_dropped becomes 1 MiB.
void BodyFile::WriteBlock() {
    if (m_block.empty() || m_failed) return;
    const std::int64_t start = m_end;
    m_end += static_cast<std::int64_t>(m_block.size());
    if (!m_file.Write(m_block.data(), m_block.size()) || !m_file.StartWriteOut(start, m_end - start) ||
        (m_end - m_dropped > kCachedBytes &&
         !m_file.DropWritten(m_dropped, m_end - kCachedBytes - m_dropped))) {
        m_failed = true;
        return;
    }
    m_dropped = std::max(m_dropped, m_end - kCachedBytes);
    // The digests only see a block after it was written, so they never hash bytes the file lacks.
    if (m_digests) m_block = m_digests->Take(std::move(m_block));
    m_block.clear();
    m_block.reserve(kBlockBytes);
}

std::int64_t BodyFile::Size() {
    // Writes the pending partial block first so the size counts every byte given.
    WriteBlock();
    return m_failed ? -1 : m_file.Size();
}

bool BodyFile::Close() {
    if (!m_file) return false;
    WriteBlock();
    const bool closed = m_file.Close();
    return closed && !m_failed;
}

Platform::StagedFile BodyFile::Finish(const std::string& path) {
    if (!m_file) return {};
    WriteBlock();
    if (m_failed || !m_file.Rename(path)) {
        Close();
        return {};
    }
    return m_file.IntoReader();
}
