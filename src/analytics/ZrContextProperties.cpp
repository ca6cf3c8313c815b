/*
 * Holds context properties set by the caller. Each key's value is stored once and shared by the
 * per-event-type lists it was registered for, so getEventProperties can return the entries for one
 * event type directly. A key may be set only once, and event types outside 0 to kZrEventTypeCount
 * - 1 throw. Also splits and formats times that may arrive as seconds or milliseconds, and checks
 * A/B test values.
 */
#include "analytics/ZrContextProperties.h"

#include <cstdio>
#include <ctime>

#include "analytics/ZrException.h"

namespace zerin::analytics {
namespace {

constexpr const char* kUnit = "ZrContextProperties";
// Largest value still read as seconds (early in the year 6970); any larger
// count can only be milliseconds.
constexpr int64_t kMaxSeconds = 157789439999;

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string overflowMessage(int32_t type) { return "ZrEvent[" + std::to_string(type) + "] overflow!"; }

// Fills local with the local-time breakdown of t, and returns false when the platform call fails.
bool toLocalTime(std::time_t t, std::tm& local) {
#if defined(_WIN32)
    return localtime_s(&local, &t) == 0;  // the C runtime's thread-safe form there
#else
    return localtime_r(&t, &local) != nullptr;
#endif
}

}  // namespace

void splitTime(ZrTime time, int64_t& seconds, int& millis) {
    // Values above kMaxSeconds are read as milliseconds, so 1700000000123 gives 1700000000 seconds
    // and 123 millis. 1700000000 stays as seconds with 0 millis, and negative values also take the
    // seconds branch.
    if (time.value > kMaxSeconds) {
        seconds = time.value / 1000;
        millis = static_cast<int>(time.value % 1000);
    } else {
        seconds = time.value;
        millis = 0;
    }
}

std::string formatLocalTime(ZrTime time) {
    int64_t seconds = 0;
    int millis = 0;
    splitTime(time, seconds, millis);
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A time the platform cannot convert yields an empty string.
    if (!toLocalTime(t, local)) return {};
    char text[64];
    // Produces "YYYY-MM-DD hh:mm:ss.mmm" in local time; tm_year counts from 1900 and tm_mon from
    // 0, hence the additions.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
    return text;
}

// Starts with 8 buckets and rehashes once the key count exceeds the bucket count.
ZrContextProperties::ZrContextProperties() : m_index(8) { m_index.max_load_factor(1.0f); }

void ZrContextProperties::add(const std::string& key, Kind kind, Value value,
                              const std::vector<ZrEventType>& types) {
    // A repeated key throws before anything is stored for it.
    if (m_index.contains(key)) ZR_THROW(kUnit, "setProperty", "Property[" + key + "] already exist!");
    // One shared copy of the value serves the index and every event list that names this key.
    auto shared = std::make_shared<const Value>(std::move(value));
    m_index.emplace(key, shared);
    for (ZrEventType type : types) {
        const auto raw = static_cast<int32_t>(type);
        if (raw < 0 || raw >= kZrEventTypeCount) ZR_THROW(kUnit, "setProperty", overflowMessage(raw));
        // Lists keep insertion order, so an event's properties come out in the order they were
        // set.
        m_lists[static_cast<size_t>(raw)].push_back(Entry{kind, shared, key});
    }
}

void ZrContextProperties::setProperty(const std::string& key, const std::string& value,
                                      const std::vector<ZrEventType>& types) {
    add(key, Kind::String, value, types);
}
void ZrContextProperties::setProperty(const std::string& key, bool value,
                                      const std::vector<ZrEventType>& types) {
    add(key, Kind::Bool, value, types);
}
void ZrContextProperties::setProperty(const std::string& key, ZrTime value,
                                      const std::vector<ZrEventType>& types) {
    add(key, Kind::Time, value, types);
}
void ZrContextProperties::setProperty(const std::string& key, double value,
                                      const std::vector<ZrEventType>& types) {
    add(key, Kind::Number, value, types);
}
void ZrContextProperties::setProperty(const std::string& key, const std::vector<std::string>& value,
                                      const std::vector<ZrEventType>& types) {
    add(key, Kind::StringList, value, types);
}

const ZrContextProperties::EntryList& ZrContextProperties::getEventProperties(ZrEventType type) const {
    const auto raw = static_cast<int32_t>(type);
    if (raw < 0 || raw >= kZrEventTypeCount) ZR_THROW(kUnit, "getEventProperties", overflowMessage(raw));
    return m_lists[static_cast<size_t>(raw)];
}

bool ZrContextProperties::isValidABValue(const std::string& value) {
    // Empty is the only input that returns false; any other invalid value throws. One to three
    // characters pass when the first is A to Z and the rest are A to Z or 0 to 9, so "B" and "A1Z"
    // return true while "a" and "ABCD" throw.
    if (value.empty()) return false;
    if (value.size() >= 4) ZR_THROW(kUnit, "isValidABValue", "value's length is great than 3.");
    if (!isUpper(value[0])) ZR_THROW(kUnit, "isValidABValue", "First char is not in A to Z");
    if (value.size() >= 2 && !isUpper(value[1]) && !isDigit(value[1])) {
        ZR_THROW(kUnit, "isValidABValue", "second char is not in A to Z and 0 to 9");
    }
    if (value.size() == 3 && !isUpper(value[2]) && !isDigit(value[2])) {
        ZR_THROW(kUnit, "isValidABValue", "third char is not in A to Z and 0 to 9");
    }
    return true;
}

}  // namespace zerin::analytics
