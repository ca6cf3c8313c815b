/*
 * Computes one MD5 on a thread of its own. Update gathers the bytes into 1 MiB blocks, HandOver
 * queues them up to sixteen deep, and Run hashes them in order outside the lock, keeping up to two
 * buffers for reuse. Finish queues the last partial block, joins the thread and reads out the
 * digest. Without a thread, Update hashes directly.
 */
#include "download/BackgroundMd5.h"

#include <system_error>

BackgroundMd5::BackgroundMd5() {
    m_pending.reserve(kBlockBytes);
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread to spare: the blocks are hashed as they come, which costs
        // speed, not the download.
        m_inline = true;
    }
}

BackgroundMd5::~BackgroundMd5() { Finish(); }

bool BackgroundMd5::UpdateFromFile(const std::string& path, std::uint64_t size) {
    std::lock_guard lock(m_mutex);
    // Nothing is queued yet, so the hashing thread is idle and the digest is ours for now.
    return m_digest.UpdateFromFile(path, size);
}

void BackgroundMd5::Update(const char* data, size_t size) {
    if (m_inline) {
        m_digest.Update(data, size);
        return;
    }
    while (size > 0) {
        const size_t n = std::min(size, kBlockBytes - m_pending.size());
        m_pending.insert(m_pending.end(), data, data + n);
        data += n;
        size -= n;
        if (m_pending.size() == kBlockBytes) HandOver();
    }
}

// Waits for room, then swaps in a spare buffer so the next block avoids a fresh allocation.
void BackgroundMd5::HandOver() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.size() < kMaxQueued; });
    std::vector<char> next;
    if (!m_spare.empty()) {
        next = std::move(m_spare.back());
        m_spare.pop_back();
    }
    m_queue.push_back(std::move(m_pending));
    m_pending = std::move(next);
    m_pending.clear();
    m_pending.reserve(kBlockBytes);
    m_changed.notify_all();
}

// The join comes before m_digest.Finish because the thread updates m_digest until it returns; a
// second call finds the thread joined and returns empty.
std::string BackgroundMd5::Finish() {
    if (m_inline) return m_digest.Finish();  // spent afterwards, as below
    if (!m_thread.joinable()) return {};
    if (!m_pending.empty()) HandOver();
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    m_thread.join();
    return m_digest.Finish();
}

void BackgroundMd5::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The loop returns only when closing with the queue empty, so every block handed over is
        // hashed before Finish joins.
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_closing; });
        if (m_queue.empty()) return;
        std::vector<char> block = std::move(m_queue.front());
        m_queue.pop_front();
        // Popping frees a queue slot, so this wakes a HandOver waiting for room.
        m_changed.notify_all();
        lock.unlock();
        m_digest.Update(block.data(), block.size());
        lock.lock();
        if (m_spare.size() < 2) m_spare.push_back(std::move(block));
    }
}
