#include "download/BodyFile.h"

#include <algorithm>

#include "download/BackgroundDigests.h"

BodyFile::BodyFile(const std::string& path, const char* mode, BackgroundDigests* digests)
    : m_file(std::fopen(path.c_str(), mode)), m_digests(digests) {
    if (!m_file) return;
    // Every write is a whole block already: the stream's own buffer would only copy it again.
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    m_block.reserve(kBlockBytes);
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

void BodyFile::WriteBlock() {
    if (m_block.empty() || m_failed) return;
    if (std::fwrite(m_block.data(), 1, m_block.size(), m_file) != m_block.size()) {
        m_failed = true;
        return;
    }
    if (m_digests) m_block = m_digests->Take(std::move(m_block));
    m_block.clear();
    m_block.reserve(kBlockBytes);
}

bool BodyFile::Close() {
    if (!m_file) return false;
    WriteBlock();
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return closed && !m_failed;
}
