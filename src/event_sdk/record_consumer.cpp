#include "event_sdk/record_consumer.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string_view>

#include "event_sdk/batch_encoder.h"
#include "event_sdk/output.h"
#include "event_sdk/request_client.h"
#include "event_sdk/staging_file.h"

namespace event_sdk {
namespace {

struct SendStatus {
    std::mutex mutex;
    bool lastSendOk = false;
};

SendStatus& TheSendStatus() {
    static SendStatus status;
    return status;
}

void SetLastSendOk(bool ok) {
    std::lock_guard lock(TheSendStatus().mutex);
    TheSendStatus().lastSendOk = ok;
}

}  // namespace

bool LastSendOk() {
    std::lock_guard lock(TheSendStatus().mutex);
    return TheSendStatus().lastSendOk;
}

RecordConsumer::RecordConsumer(std::string serverUrl, std::string stagingFilePath)
    : m_serverUrl(std::move(serverUrl)), m_stagingFilePath(std::move(stagingFilePath)) {}

RecordConsumer::~RecordConsumer() = default;

void RecordConsumer::Add(std::string recordJson) {
    std::lock_guard lock(m_queueMutex);
    m_queue.push_back({std::move(recordJson)});
    if (m_queue.size() > kCapacity) m_queue.pop_front();
}

void RecordConsumer::SetCookie(std::string cookie) {
    std::lock_guard lock(m_queueMutex);
    m_cookie = std::move(cookie);
}

std::vector<std::string> RecordConsumer::QueuedRecords() const {
    std::lock_guard lock(m_queueMutex);
    std::vector<std::string> records;
    records.reserve(m_queue.size());
    for (const auto& entry : m_queue) records.push_back(entry.json);
    return records;
}

size_t RecordConsumer::QueueSize() const {
    std::lock_guard lock(m_queueMutex);
    return m_queue.size();
}

void RecordConsumer::SendNoLaterThan(Clock::time_point deadline) {
    m_deadline.store(deadline.time_since_epoch().count());
}

std::optional<std::chrono::milliseconds> RecordConsumer::TimeLeft() const {
    const Clock::time_point deadline{Clock::duration(m_deadline.load())};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    return std::min(left, SdkRequestClient::kTimeout);
}

void RecordConsumer::LoadStagingOnce() {
    if (!m_stagingLoadPending) return;
    m_stagingLoadPending = false;
    size_t room = 0;
    {
        std::lock_guard lock(m_queueMutex);
        room = kCapacity - std::min(kCapacity, m_queue.size());
    }
    // Read without the queue lock: adding a record must not wait for the disk.
    StagedRecords staged = LoadStagingFile(m_stagingFilePath, room);
    std::vector<Entry> entries;
    entries.reserve(staged.records.size());
    for (auto& record : staged.records) {
        entries.push_back({record, m_onDisk.size()});
        m_onDisk.emplace_back(std::move(record));
    }
    std::lock_guard lock(m_queueMutex);
    // Staged records are older than anything queued in this run; when records
    // added meanwhile left less room, the oldest give way as usual.
    m_queue.insert(m_queue.begin(), std::make_move_iterator(entries.begin()),
                   std::make_move_iterator(entries.end()));
    while (m_queue.size() > kCapacity) m_queue.pop_front();
}

RecordConsumer::Batch RecordConsumer::TakeBatch() {
    std::lock_guard lock(m_queueMutex);
    Batch batch;
    if (m_closed) return batch;
    const size_t n = std::min(m_queue.size(), kBatchSize);
    for (size_t i = 0; i < n; ++i) {
        batch.records.push_back(std::move(m_queue.front().json));
        batch.staged.push_back(m_queue.front().staged);
        m_queue.pop_front();
    }
    return batch;
}

// A failed batch goes back in front, as far as the queue has room; when new
// records filled the queue meanwhile, the batch's oldest records give way.
void RecordConsumer::PutBack(Batch& batch) {
    std::lock_guard lock(m_queueMutex);
    const size_t room = kCapacity - std::min(kCapacity, m_queue.size());
    const size_t keep = std::min(room, batch.records.size());
    for (size_t i = batch.records.size(); i-- > batch.records.size() - keep;)
        m_queue.push_front({std::move(batch.records[i]), batch.staged[i]});
}

// The staging file drops exactly the records this batch delivered; the rest
// of it stays as it was until the next delivery or the close.
void RecordConsumer::ForgetDelivered(const Batch& batch) {
    bool delivered = false;
    for (const size_t index : batch.staged) {
        if (index == kNotStaged) continue;
        m_onDisk[index].reset();
        delivered = true;
    }
    if (!delivered) return;
    std::vector<std::string_view> waiting;
    for (const auto& record : m_onDisk)
        if (record) waiting.push_back(*record);
    WriteStagingFile(m_stagingFilePath, waiting);
}

RecordConsumer::Outcome RecordConsumer::SendBatch(const Batch& batch) {
    const auto timeLeft = TimeLeft();
    if (!timeLeft) return Outcome::NotSent;
    const auto body = BuildRequestBody(batch.records);
    if (!body) return Outcome::NotSent;
    std::string cookie;
    {
        std::lock_guard lock(m_queueMutex);
        cookie = m_cookie;
    }
    SdkResponse response;
    try {
        response = SdkRequestClient().Post(m_serverUrl, *body, cookie, *timeLeft);
    } catch (const std::exception& e) {
        WriteError(e.what());
        response.status = -1;
    }
    if (response.status == 200) return Outcome::Delivered;
    WriteDebug("[events] Event SDK send failed");
    WriteError("Event SDK send failed: " + response.body);
    return Outcome::Refused;
}

bool RecordConsumer::FlushOneBatch() {
    std::lock_guard flushLock(m_flushMutex);
    LoadStagingOnce();
    Batch batch = TakeBatch();
    if (batch.records.empty()) return true;
    try {
        const Outcome outcome = SendBatch(batch);
        // A batch that never left (compression failed, no time left) says nothing about the endpoint.
        if (outcome != Outcome::NotSent) SetLastSendOk(outcome == Outcome::Delivered);
        if (outcome == Outcome::Delivered) {
            ForgetDelivered(batch);
            return true;
        }
        PutBack(batch);
        return false;
    } catch (const std::exception& e) {
        WriteError("Exception when flush failed: (" + std::string(e.what()) + ") ");
        return false;
    }
}

bool RecordConsumer::Flush() {
    {
        std::lock_guard flushLock(m_flushMutex);
        LoadStagingOnce();
    }
    while (QueueSize() != 0) {
        {
            std::lock_guard lock(m_queueMutex);
            if (m_closed) return false;
        }
        if (!FlushOneBatch()) return false;
    }
    return true;
}

void RecordConsumer::Close() {
    // A batch in flight comes back to the queue on failure, so wait for it
    // before the queue is written out.
    std::lock_guard flushLock(m_flushMutex);
    LoadStagingOnce();  // records still only in the file are written back with the rest
    std::lock_guard lock(m_queueMutex);
    if (m_closed) return;
    m_closed = true;
    std::vector<std::string_view> records;
    records.reserve(m_queue.size());
    for (const auto& entry : m_queue) records.push_back(entry.json);
    WriteStagingFile(m_stagingFilePath, records);
    m_queue.clear();
    m_onDisk.clear();
}

void RecordConsumer::Discard() {
    // No further request starts; one under way ends within its own bound.
    SendNoLaterThan(Clock::now());
    std::lock_guard flushLock(m_flushMutex);
    std::lock_guard lock(m_queueMutex);
    m_closed = true;
    m_stagingLoadPending = false;
    m_queue.clear();
    m_onDisk.clear();
    std::error_code ec;
    std::filesystem::remove(m_stagingFilePath, ec);
}

}  // namespace event_sdk
