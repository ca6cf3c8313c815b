#pragma once
// The package's digests, computed from the blocks a download hands over as it
// writes them, on a thread of their own so that receiving and hashing overlap
// instead of adding up. A lone digest gets a thread; with both, MD5 (the
// slower, one core's worth on a fast link) gets the thread and SHA-256 is fed
// on the caller's thread. The blocks are shared, not copied per digest.
// Without a thread to spare, the digests are all fed on the caller's thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Crypto.h"

class BackgroundDigests final {
public:
    struct Result {
        std::string md5;                               // 32 lower-case hex digits, or empty
        std::optional<Platform::Sha256Digest> sha256;  // nothing when not wanted or failed
    };

    BackgroundDigests(bool md5, bool sha256);
    ~BackgroundDigests();
    BackgroundDigests(const BackgroundDigests&) = delete;
    BackgroundDigests& operator=(const BackgroundDigests&) = delete;

    // Hashes the first `size` bytes of a file before any Update (a resumed
    // download); false, and every digest failed, when it cannot read them all.
    bool UpdateFromFile(const std::string& path, std::uint64_t size);
    void Update(const char* data, size_t size);
    // Hashes a whole block after everything fed before, without copying it;
    // gives back an emptied buffer to fill next.
    std::vector<char> Take(std::vector<char> block);
    // Waits for the hashing to catch up; what was not wanted or failed is
    // missing. A second call returns nothing.
    Result Finish();

    // The wanted digests of a whole file, hashed in parallel; missing ones when
    // it cannot be read.
    static Result OfFile(const std::string& path, bool md5, bool sha256);

private:
    static constexpr size_t kBlockBytes = 1 << 20;
    // Bounds the memory a slow hasher can hold, and is deep enough that
    // receiving goes on while a hashing thread waits for a core for a few
    // milliseconds. Every block in the queue is fresh memory the first time,
    // a page fault for each page, and is in no cache any more when a queue
    // deeper than this reaches it.
    static constexpr size_t kMaxQueued = 4;

    struct Lane {
        explicit Lane(Platform::HashKind kind) : kind(kind), stream(kind) {}
        Platform::HashKind kind;
        Platform::HashStream stream;  // touched only by the lane's thread once it runs
        bool usable = true;
        bool onCaller = false;   // fed on the caller's thread as the bytes come, no thread of its own
        std::uint64_t next = 0;  // number of the next block it hashes
        std::thread thread;
    };

    // Feeds up to `limit` bytes of the file; the count fed, nothing when it cannot be opened.
    std::optional<std::uint64_t> FeedFile(const std::string& path, std::uint64_t limit);
    void FeedOnCaller(const char* data, size_t size);
    void HandOver();
    // Queues a block once there is room; an emptied spare buffer, if any, comes back.
    std::vector<char> Enqueue(std::vector<char> block);
    void Run(Lane& lane);
    void ReleaseHashedBlocks();
    // Ends the hashing threads once they have hashed every queued block.
    void StopThreads();

    std::vector<std::unique_ptr<Lane>> m_lanes;
    std::vector<char> m_pending;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Blocks not yet hashed by every lane; m_front is the number of the first.
    std::deque<std::vector<char>> m_queue;
    std::uint64_t m_front = 0;
    std::vector<std::vector<char>> m_spare;
    bool m_closing = false;
    bool m_failed = false;
    bool m_finished = false;
    bool m_threaded = false;  // some lane has a thread: blocks are queued for it
};
