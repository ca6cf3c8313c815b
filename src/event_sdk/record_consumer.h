#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace event_sdk {

// Whether the most recent batch request was answered with status 200. The
// value is process-wide and read under its own lock, so a caller can decide
// cheaply whether to send on its own thread or in the background.
bool LastSendOk();

// Keeps record texts in a bounded queue, stages what is left at close in a
// file for the next run, and sends the queue in compressed batches.
//
// Records read from the staging file stay in it until they are delivered:
// each batch that delivers some of them replaces the file with the ones still
// waiting. A run that ends abruptly (a crash, a kill during its last send)
// therefore leaves the earlier runs' records for the next one.
class RecordConsumer final {
public:
    static constexpr size_t kCapacity = 1024;
    static constexpr size_t kBatchSize = 30;
    using Clock = std::chrono::steady_clock;

    RecordConsumer(std::string serverUrl, std::string stagingFilePath);
    ~RecordConsumer();
    RecordConsumer(const RecordConsumer&) = delete;
    RecordConsumer& operator=(const RecordConsumer&) = delete;

    // Appends one record's JSON text; drops the oldest record when the queue
    // would exceed its capacity. Never waits on the network.
    void Add(std::string recordJson);

    // Sends batch after batch until the queue is empty (true) or a batch
    // fails (false; that batch is back at the front of the queue).
    bool Flush();

    // Sends at most one batch; true when it was accepted or there was nothing to send.
    bool FlushOneBatch();

    // From now on no request outlasts `deadline` and none starts after it;
    // a batch that is not sent stays queued. Used when the program is ending.
    void SendNoLaterThan(Clock::time_point deadline);

    // Writes every queued record (and any still unread staged ones) to the
    // staging file. Nothing is sent. Waits for a batch that is in flight.
    void Close();

    // Ends the consumer without sending or staging anything: the queue is
    // dropped and the staging file deleted, with the records earlier runs
    // left in it. Waits for a batch that is in flight (bounded by its own
    // time-out), so that its delivery cannot write the file again.
    void Discard();

    void SetCookie(std::string cookie);
    std::vector<std::string> QueuedRecords() const;
    size_t QueueSize() const;

private:
    static constexpr size_t kNotStaged = static_cast<size_t>(-1);

    struct Entry {
        std::string json;
        size_t staged = kNotStaged;  // index into m_onDisk for a record of the staging file
    };
    struct Batch {
        std::vector<std::string> records;
        std::vector<size_t> staged;  // parallel to records
    };
    enum class Outcome { Delivered, Refused, NotSent };

    // The callers below hold m_flushMutex.
    void LoadStagingOnce();
    Batch TakeBatch();
    void PutBack(Batch& batch);
    Outcome SendBatch(const Batch& batch);
    void ForgetDelivered(const Batch& batch);
    std::optional<std::chrono::milliseconds> TimeLeft() const;

    const std::string m_serverUrl;
    const std::string m_stagingFilePath;
    std::string m_cookie;

    mutable std::mutex m_queueMutex;  // guards m_queue, m_closed, m_cookie
    std::deque<Entry> m_queue;
    bool m_closed = false;

    // One batch in flight at a time; also guards the staging state below.
    std::mutex m_flushMutex;
    bool m_stagingLoadPending = true;
    // The staging file's records as the file still holds them; a delivered
    // one is emptied here and left out when the file is next replaced.
    std::vector<std::optional<std::string>> m_onDisk;

    std::atomic<Clock::rep> m_deadline{Clock::time_point::max().time_since_epoch().count()};
};

}  // namespace event_sdk
