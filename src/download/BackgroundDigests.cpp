/*
 * Splits the wanted digests into lanes. A lane with a thread hashes shared 1 MiB blocks from a
 * bounded queue, and a lane on the caller's thread is fed each piece as it comes. Blocks are
 * numbered from m_front, and each lane keeps the number of the next one it hashes. A block leaves
 * the queue once every threaded lane has passed it. Finish queues the last partial block, lets the
 * threads drain the queue, joins them and reads out each lane that never failed.
 */
#include "download/BackgroundDigests.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <system_error>

#include "platform/FileSystem.h"
#include "utils/Text.h"

BackgroundDigests::BackgroundDigests(bool md5, bool sha256) {
    m_pending.reserve(kBlockBytes);
    if (md5) m_lanes.push_back(std::make_unique<Lane>(Platform::HashKind::Md5));
    if (sha256) m_lanes.push_back(std::make_unique<Lane>(Platform::HashKind::Sha256));
    // With both, SHA-256 (over twice as fast as MD5) is fed on the caller's
    // thread: receiving, writing and SHA-256 together then take about as long
    // as MD5 alone, and two threads have a core each on two cores instead of
    // three taking turns, which held MD5 back.
    if (md5 && sha256) m_lanes.back()->onCaller = true;
    for (auto& lane : m_lanes) {
        if (lane->onCaller) continue;
        try {
            lane->thread = std::thread([this, one = lane.get()] { Run(*one); });
            m_threaded = true;
        } catch (const std::system_error&) {
            // No thread to spare: every digest is fed as the blocks come, on
            // the caller's thread, which costs speed, not the download.
            StopThreads();
            // Any thread already started has been joined, so from here each stream is touched by
            // the caller's thread alone.
            for (auto& each : m_lanes) each->onCaller = true;
            m_threaded = false;
            break;
        }
    }
}

// Run returns only when closing and its lane has no queued block left, so these joins wait until
// every block handed over has been hashed.
void BackgroundDigests::StopThreads() {
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    for (auto& lane : m_lanes)
        if (lane->thread.joinable()) lane->thread.join();
}

BackgroundDigests::~BackgroundDigests() { Finish(); }

// Reads block by block until `limit` bytes or a short read; for example, a limit of 2.5 MiB reads
// 1 MiB, 1 MiB, then 0.5 MiB. End of file gives the smaller count; only a stream error gives
// nothing.
std::optional<std::uint64_t> BackgroundDigests::FeedFile(const std::string& path, std::uint64_t limit) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(Platform::OpenForReading(path), &std::fclose);
    if (!file) return std::nullopt;
    std::vector<char> block(kBlockBytes);
    std::uint64_t fed = 0;
    while (fed < limit) {
        const auto want = static_cast<size_t>(std::min<std::uint64_t>(block.size(), limit - fed));
        const size_t got = std::fread(block.data(), 1, want, file.get());
        Update(block.data(), got);
        fed += got;
        if (got != want) break;
    }
    if (std::ferror(file.get())) return std::nullopt;
    return fed;
}

bool BackgroundDigests::UpdateFromFile(const std::string& path, std::uint64_t size) {
    const std::optional<std::uint64_t> fed = FeedFile(path, size);
    // A file shorter than `size`, unopenable or unreadable voids every digest, so Finish reports
    // none rather than one over the wrong bytes.
    if (fed && *fed == size) return true;
    std::lock_guard lock(m_mutex);
    m_failed = true;
    return false;
}

// Threaded lanes need a copy because `data` is only valid during this call, so the bytes are
// gathered in m_pending and queued one full block at a time.
void BackgroundDigests::Update(const char* data, size_t size) {
    FeedOnCaller(data, size);
    if (!m_threaded) return;
    while (size > 0) {
        const size_t n = std::min(size, kBlockBytes - m_pending.size());
        m_pending.insert(m_pending.end(), data, data + n);
        data += n;
        size -= n;
        if (m_pending.size() == kBlockBytes) HandOver();
    }
}

// The pending partial block goes first so that threaded lanes see bytes in arrival order. Without
// threads the same buffer comes back; otherwise a spare, or an empty vector when none is free.
std::vector<char> BackgroundDigests::Take(std::vector<char> block) {
    FeedOnCaller(block.data(), block.size());
    if (m_threaded) {
        if (!m_pending.empty()) HandOver();
        block = Enqueue(std::move(block));
    }
    block.clear();
    return block;
}

void BackgroundDigests::FeedOnCaller(const char* data, size_t size) {
    for (auto& lane : m_lanes)
        if (lane->onCaller && lane->usable) lane->usable = lane->stream.Update(data, size);
}

void BackgroundDigests::HandOver() {
    m_pending = Enqueue(std::move(m_pending));
    m_pending.clear();
    m_pending.reserve(kBlockBytes);
}

std::vector<char> BackgroundDigests::Enqueue(std::vector<char> block) {
    std::unique_lock lock(m_mutex);
    // Holds the caller while four blocks wait, so a slow hasher slows the download instead of
    // taking memory; ReleaseHashedBlocks wakes it.
    m_changed.wait(lock, [this] { return m_queue.size() < kMaxQueued; });
    m_queue.push_back(std::move(block));
    std::vector<char> spare;
    if (!m_spare.empty()) {
        spare = std::move(m_spare.back());
        m_spare.pop_back();
    }
    m_changed.notify_all();
    return spare;
}

BackgroundDigests::Result BackgroundDigests::Finish() {
    // The destructor's call after an explicit one returns empty.
    if (m_finished) return {};
    m_finished = true;
    if (m_threaded) {
        if (!m_pending.empty()) HandOver();
        StopThreads();
    }
    Result result;
    if (m_failed) return result;
    for (auto& lane : m_lanes) {
        if (!lane->usable) continue;
        if (lane->kind == Platform::HashKind::Md5) {
            Platform::Md5Digest md5{};
            if (lane->stream.Finish(md5.data(), md5.size()))
                result.md5 = Utils::LowerHex(md5.data(), md5.size());
        } else {
            Platform::Sha256Digest sha256{};
            if (lane->stream.Finish(sha256.data(), sha256.size())) result.sha256 = sha256;
        }
    }
    return result;
}

BackgroundDigests::Result BackgroundDigests::OfFile(const std::string& path, bool md5, bool sha256) {
    BackgroundDigests digests(md5, sha256);
    if (!digests.FeedFile(path, std::numeric_limits<std::uint64_t>::max())) {
        digests.Finish();
        return {};
    }
    return digests.Finish();
}

void BackgroundDigests::Run(Lane& lane) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Block lane.next is queued when lane.next < m_front + m_queue.size(); closing only ends
        // the loop once that no longer holds.
        m_changed.wait(lock, [&] { return lane.next < m_front + m_queue.size() || m_closing; });
        if (lane.next >= m_front + m_queue.size()) return;
        // Blocks leave the queue only once every lane has hashed them, and
        // adding blocks moves none, so this one stays put while unlocked.
        const std::vector<char>& block = m_queue[lane.next - m_front];
        lock.unlock();
        if (lane.usable) lane.usable = lane.stream.Update(block.data(), block.size());
        lock.lock();
        ++lane.next;
        ReleaseHashedBlocks();
    }
}

void BackgroundDigests::ReleaseHashedBlocks() {
    // Caller lanes never read the queue and are ignored. For example, with m_front 3, three blocks
    // queued and the slowest lane at 5, blocks 3 and 4 leave, m_front becomes 5 and one stays.
    std::uint64_t slowest = std::numeric_limits<std::uint64_t>::max();
    for (const auto& lane : m_lanes)
        if (!lane->onCaller) slowest = std::min(slowest, lane->next);
    bool released = false;
    while (m_front < slowest && !m_queue.empty()) {
        // Two buffers are kept for Enqueue to hand back, sparing fresh 1 MiB allocations.
        if (m_spare.size() < 2) m_spare.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
        ++m_front;
        released = true;
    }
    if (released) m_changed.notify_all();
}
