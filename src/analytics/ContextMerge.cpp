/*
 * Copies the context properties registered for one event type onto an event record, choosing a
 * setter by the type each entry's value holds.
 */
#include "analytics/ContextMerge.h"

#include "event_sdk/properties.h"

namespace zerin::analytics {
namespace {

void setEntry(const ZrContextProperties::Entry& entry, event_sdk::PropertiesNode& record) {
    // A value whose type matches none of the branches sets nothing on the record.
    const auto& value = *entry.value;
    if (const auto* b = std::get_if<bool>(&value)) {
        record.SetBool(entry.key, *b);
    } else if (const auto* t = std::get_if<ZrTime>(&value)) {
        int64_t seconds = 0;
        int millis = 0;
        // Times are split into whole seconds and milliseconds, the form SetDateTime takes.
        splitTime(*t, seconds, millis);
        record.SetDateTime(entry.key, seconds, millis);
    } else if (const auto* d = std::get_if<double>(&value)) {
        record.SetNumber(entry.key, *d);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        record.SetString(entry.key, *s);
    } else if (const auto* list = std::get_if<std::vector<std::string>>(&value)) {
        record.SetList(entry.key, *list);
    }
}

}  // namespace

bool mergeContextProperties(const ZrContextProperties* props, ZrEventType type,
                            event_sdk::PropertiesNode& record) {
    if (props == nullptr) return false;
    const auto& entries = props->getEventProperties(type);
    for (const auto& entry : entries) setEntry(entry, record);
    // The result tells only whether the list was non-empty, not whether every entry matched a
    // branch; a null props returns false.
    return !entries.empty();
}

}  // namespace zerin::analytics
