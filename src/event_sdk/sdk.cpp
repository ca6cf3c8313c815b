/*
 * Backs the static Sdk operations with one shared Instance, held in a global pointer under a
 * mutex. Each operation copies that pointer through Current, so an Instance stays alive until the
 * calls already using it finish, and calls made before Init or after Shutdown find none and do
 * nothing. Instance turns each call into a RecordContext, builds the record text and appends it to
 * its RecordConsumer queue. Identity and super properties are read under a shared lock and changed
 * under an exclusive one, while the random generator has a mutex of its own.
 */
#include "event_sdk/sdk.h"

#include <memory>
#include <mutex>
#include <shared_mutex>

#include "event_sdk/output.h"
#include "event_sdk/record_builder.h"
#include "event_sdk/record_consumer.h"
#include "event_sdk/validation.h"

namespace event_sdk {
namespace {

// The SDK object behind the static operations.
class Instance final {
public:
    // The random generator is seeded from the current time in milliseconds.
    Instance(const std::string& stagingFilePath, const std::string& serverUrl, std::string distinctId,
             bool isLoginId)
        : m_consumer(serverUrl, stagingFilePath),
          m_distinctId(std::move(distinctId)),
          m_isLoginId(isLoginId),
          m_random(static_cast<std::mt19937::result_type>(CurrentTimeMilliseconds())) {
        // Stored as super properties, so they are merged into each track kind of record.
        m_superProperties.SetString("$lib", Sdk::kLibName);
        m_superProperties.SetString("$lib_version", Sdk::kLibVersion);
    }

    // A shared lock lets threads record at once while the distinct id cannot change mid-record;
    // the original id is empty.
    void Record(std::string_view type, std::string_view eventName, const PropertiesNode& properties) {
        std::shared_lock lock(m_identityMutex);
        Record(type, eventName, properties, m_distinctId, {});
    }

    // An exclusive lock is needed here. With the id "anon-1" and loginId "u42", the record carries
    // the distinct id "u42" and the original id "anon-1". Later records use "u42" with the login
    // flag set, and no record in between sees a half-switched identity.
    void SignUp(const std::string& loginId) {
        std::unique_lock lock(m_identityMutex);
        Record("track_signup", "$SignUp", PropertiesNode(), loginId, m_distinctId);
        m_distinctId = loginId;
        m_isLoginId = true;
    }

    // The lock is exclusive because records read m_superProperties through a pointer while
    // building.
    void RegisterSuperProperties(const PropertiesNode& properties) {
        std::unique_lock lock(m_identityMutex);
        m_superProperties.Merge(properties);
    }

    RecordConsumer& consumer() { return m_consumer; }

private:
    // Caller holds m_identityMutex (shared or exclusive).
    void Record(std::string_view type, std::string_view eventName, const PropertiesNode& properties,
                std::string_view distinctId, std::string_view originalId) {
        // One timestamp serves both as the fallback record time and as the source of the track
        // id's time digits.
        const int64_t now = CurrentTimeMilliseconds();
        // The context holds views of m_distinctId and a pointer to m_superProperties. These stay
        // valid only while the caller's lock is held, and BuildRecord finishes under it. The 0
        // track id is filled in next.
        RecordContext context{type,        eventName, distinctId, originalId, &m_superProperties,
                              m_isLoginId, now,       0};
        {
            // Threads under the shared identity lock can reach this line together, and mt19937 is
            // not synchronized, so it has its own mutex.
            std::lock_guard lock(m_randomMutex);
            context.trackId = MakeTrackId(m_random, now);
        }
        // A dropped record has already had its reason written by BuildRecord; nothing is queued.
        if (auto record = BuildRecord(context, properties)) m_consumer.Add(std::move(*record));
    }

    RecordConsumer m_consumer;
    std::shared_mutex m_identityMutex;  // guards the distinct id, login flag and super properties
    PropertiesNode m_superProperties;
    std::string m_distinctId;
    bool m_isLoginId;
    std::mutex m_randomMutex;
    std::mt19937 m_random;
};

// Null before Init and again after Shutdown or Discard.
std::mutex g_instanceMutex;
std::shared_ptr<Instance> g_instance;

// A reference that keeps the SDK object alive for one operation, even when
// another thread shuts the SDK down meanwhile.
std::shared_ptr<Instance> Current() {
    std::lock_guard lock(g_instanceMutex);
    return g_instance;
}

void RecordIfReady(std::string_view type, std::string_view eventName, const PropertiesNode& properties) {
    if (auto sdk = Current()) sdk->Record(type, eventName, properties);
}

PropertiesNode OneString(std::string_view key, std::string_view text) {
    PropertiesNode node;
    node.SetString(key, text);
    return node;
}

PropertiesNode OneInt(std::string_view key, int32_t value) {
    PropertiesNode node;
    node.SetInt(key, value);
    return node;
}

PropertiesNode OneNumber(std::string_view key, double value) {
    PropertiesNode node;
    node.SetNumber(key, value);
    return node;
}

}  // namespace

bool Sdk::Init(const std::string& stagingFilePath, const std::string& serverUrl,
               const std::string& distinctId, bool isLoginId) {
    if (auto message = CheckLength(distinctId, "Distinct ID"); !message.empty()) {
        WriteError(message);
        return false;
    }
    std::lock_guard lock(g_instanceMutex);
    // A second Init keeps the existing instance and ignores its arguments.
    if (!g_instance)
        g_instance = std::make_shared<Instance>(stagingFilePath, serverUrl, distinctId, isLoginId);
    return true;
}

void Sdk::Track(std::string_view eventName, const PropertiesNode& properties) {
    RecordIfReady("track", eventName, properties);
}

void Sdk::TrackLaunch() { RecordIfReady("track", "ZrEventLaunch", PropertiesNode()); }

void Sdk::TrackActivity(const PropertiesNode& properties) {
    PropertiesNode all;
    // The caller's properties are merged in after this preset key.
    all.SetString("$ios_install_source", "");
    all.Merge(properties);
    RecordIfReady("track", "ZrEventActivity", all);
}

void Sdk::SignUp(const std::string& loginId) {
    if (auto sdk = Current()) sdk->SignUp(loginId);
}

void Sdk::ProfileSet(const PropertiesNode& properties) { RecordIfReady("profile_set", {}, properties); }
void Sdk::ProfileSetString(std::string_view key, std::string_view text) { ProfileSet(OneString(key, text)); }
void Sdk::ProfileSetInt(std::string_view key, int32_t value) { ProfileSet(OneInt(key, value)); }
void Sdk::ProfileSetNumber(std::string_view key, double value) { ProfileSet(OneNumber(key, value)); }

void Sdk::ProfileSetOnce(const PropertiesNode& properties) {
    RecordIfReady("profile_set_once", {}, properties);
}
void Sdk::ProfileSetOnceString(std::string_view key, std::string_view text) {
    ProfileSetOnce(OneString(key, text));
}
void Sdk::ProfileSetOnceInt(std::string_view key, int32_t value) { ProfileSetOnce(OneInt(key, value)); }
void Sdk::ProfileSetOnceNumber(std::string_view key, double value) { ProfileSetOnce(OneNumber(key, value)); }

void Sdk::ProfileIncrement(const PropertiesNode& properties) {
    RecordIfReady("profile_increment", {}, properties);
}
void Sdk::ProfileIncrementInt(std::string_view key, int32_t value) { ProfileIncrement(OneInt(key, value)); }

void Sdk::ProfileAppend(std::string_view key, std::string_view text) {
    PropertiesNode node;
    // The text is wrapped in a one-element list.
    node.SetList(key, {std::string(text)});
    RecordIfReady("profile_append", {}, node);
}

void Sdk::RegisterSuperProperties(const PropertiesNode& properties) {
    if (auto sdk = Current()) sdk->RegisterSuperProperties(properties);
}

bool Sdk::Flush() {
    auto sdk = Current();
    // False when the SDK is not initialized or a batch failed.
    return sdk && sdk->consumer().Flush();
}

void Sdk::SendNoLaterThan(std::chrono::steady_clock::time_point deadline) {
    if (auto sdk = Current()) sdk->consumer().SendNoLaterThan(deadline);
}

void Sdk::Shutdown() {
    std::shared_ptr<Instance> sdk;
    {
        std::lock_guard lock(g_instanceMutex);
        // Swapping under the lock makes new operations see no instance at once. Close runs outside
        // the global lock, so waiting for an in-flight batch and writing the file block no other
        // caller.
        sdk.swap(g_instance);
    }
    if (sdk) sdk->consumer().Close();
}

void Sdk::Discard() {
    std::shared_ptr<Instance> sdk;
    {
        // Same hand-over as Shutdown, but the consumer drops its queue and deletes the staging
        // file.
        std::lock_guard lock(g_instanceMutex);
        sdk.swap(g_instance);
    }
    if (sdk) sdk->consumer().Discard();
}

bool Sdk::IsInitialized() { return Current() != nullptr; }

std::vector<std::string> Sdk::QueuedRecords() {
    auto sdk = Current();
    // Empty when the SDK is not initialized.
    return sdk ? sdk->consumer().QueuedRecords() : std::vector<std::string>{};
}

}  // namespace event_sdk
