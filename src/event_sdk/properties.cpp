/*
 * Builds typed property values and sorted key sets, and writes both as JSON. Each PropertyValue
 * factory puts its payload at the variant index equal to its Type tag, which is what lets type()
 * cast the index. ObjectNode keeps m_values sorted by key, and Set, Find and Erase all find their
 * place by binary search through LowerBound. PropertiesNode adds typed setters over Set; only
 * SetString validates its input, and SetDateTime normalises its milliseconds. AppendJson recurses
 * through nested objects and skips unset entries.
 */
#include "event_sdk/properties.h"

#include <algorithm>

#include "event_sdk/json_writer.h"
#include "event_sdk/output.h"
#include "event_sdk/validation.h"

namespace event_sdk {

// The index given here must equal the Type tag, because type() casts the variant index straight to
// Type.
PropertyValue PropertyValue::Number(double value) {
    return PropertyValue(Payload(std::in_place_index<0>, value));
}
PropertyValue PropertyValue::Integer(int64_t value) {
    return PropertyValue(Payload(std::in_place_index<1>, value));
}
PropertyValue PropertyValue::String(std::string value) {
    return PropertyValue(Payload(std::in_place_index<2>, std::move(value)));
}
PropertyValue PropertyValue::List(std::vector<std::string> values) {
    return PropertyValue(Payload(std::in_place_index<3>, std::move(values)));
}
PropertyValue PropertyValue::Time(DateTime value) {
    return PropertyValue(Payload(std::in_place_index<4>, value));
}
PropertyValue PropertyValue::Bool(bool value) {
    return PropertyValue(Payload(std::in_place_index<5>, value));
}
PropertyValue PropertyValue::Object(const PropertiesNode& node) {
    // The node is copied into a new shared, const node, so later changes to the caller's node do
    // not reach this value.
    return PropertyValue(Payload(std::in_place_index<6>, std::make_shared<const PropertiesNode>(node)));
}

void PropertyValue::AppendJson(std::string& out) const {
    switch (type()) {
        case Type::Number:
            AppendJsonNumber(out, number());
            break;
        case Type::Integer:
            AppendJsonInteger(out, integer());
            break;
        case Type::String:
            AppendJsonString(out, string());
            break;
        // List elements are always strings, each escaped on its own.
        case Type::List: {
            out += '[';
            for (size_t i = 0; i < list().size(); ++i) {
                if (i) out += ',';
                AppendJsonString(out, list()[i]);
            }
            out += ']';
            break;
        }
        case Type::DateTime:
            AppendJsonDateTime(out, dateTime());
            break;
        case Type::Bool:
            out += boolean() ? "true" : "false";
            break;
        case Type::Object:
            object().AppendJson(out);
            break;
        // Nothing is appended for Unset. ObjectNode::AppendJson skips such entries, so no key is
        // left without a value.
        case Type::Unset:
            break;
    }
}

namespace utils {

ObjectNode::Map::iterator ObjectNode::LowerBound(std::string_view key) {
    // Returns the first entry whose key is not below the given one, or end(). Every caller then
    // checks for an exact key match.
    return std::lower_bound(m_values.begin(), m_values.end(), key, [](const auto& entry, std::string_view k) {
        return std::string_view(entry.first) < k;
    });
}

ObjectNode::Map::const_iterator ObjectNode::LowerBound(std::string_view key) const {
    // The const overload reuses the mutable search, and the iterator converts to a const one on
    // return.
    return const_cast<ObjectNode*>(this)->LowerBound(key);
}

// Event sets grow to a few dozen keys one by one; growing in bigger steps
// saves most of the moves a doubling vector would make on the way.
void ObjectNode::InsertGrowing(Map::iterator at, std::string_view key, PropertyValue value) {
    // The index is taken before reserve, because reserve may reallocate and invalidate the
    // iterator.
    const auto index = at - m_values.begin();
    // Example: a full vector of 4 entries reserves 32, so the next 28 inserts never reallocate.
    m_values.reserve(std::max<size_t>(32, m_values.size() * 2));
    m_values.emplace(m_values.begin() + index, std::string(key), std::move(value));
}

void ObjectNode::Set(std::string_view key, PropertyValue value) {
    auto it = LowerBound(key);
    // An existing key is replaced in place, which keeps both the order and the size.
    if (it != m_values.end() && it->first == key)
        it->second = std::move(value);
    else if (m_values.size() == m_values.capacity() && m_values.size() < 32)
        InsertGrowing(it, key, std::move(value));
    else
        m_values.emplace(it, std::string(key), std::move(value));
}

const PropertyValue* ObjectNode::Find(std::string_view key) const {
    auto it = LowerBound(key);
    // Returns null when the key is absent.
    return it != m_values.end() && it->first == key ? &it->second : nullptr;
}

bool ObjectNode::Erase(std::string_view key) {
    auto it = LowerBound(key);
    // An absent key leaves the set unchanged and returns false.
    if (it == m_values.end() || it->first != key) return false;
    m_values.erase(it);
    return true;
}

void ObjectNode::AppendJson(std::string& out) const {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : m_values) {
        // Unset entries are skipped, and first keeps the commas correct around them.
        if (value.type() == PropertyValue::Type::Unset) continue;
        if (!first) out += ',';
        first = false;
        // Keys of valid records are plain names; escaping them keeps a nested
        // object with an odd key from breaking the surrounding JSON.
        AppendJsonString(out, key);
        out += ':';
        value.AppendJson(out);
    }
    out += '}';
}

std::string ObjectNode::ToJson() const {
    std::string out;
    AppendJson(out);
    return out;
}

}  // namespace utils

bool PropertiesNode::SetString(std::string_view key, std::string_view text) {
    // Validation runs before the text is copied, so a refused text costs no allocation.
    if (auto message = CheckStringValue(key, text); !message.empty()) {
        WriteError(message);
        return false;
    }
    Set(key, PropertyValue::String(std::string(text)));
    return true;
}

void PropertiesNode::SetInt(std::string_view key, int64_t value) { Set(key, PropertyValue::Integer(value)); }

void PropertiesNode::SetNumber(std::string_view key, double value) { Set(key, PropertyValue::Number(value)); }

void PropertiesNode::SetBool(std::string_view key, bool value) { Set(key, PropertyValue::Bool(value)); }

void PropertiesNode::SetDateTime(std::string_view key, int64_t seconds, int32_t milliseconds) {
    // Carry whole seconds out of the milliseconds so the value stays 0..999.
    int64_t carry = milliseconds / 1000;
    // Example: 2500 ms gives a carry of 2 and a rest of 500. For -1 ms, the rest becomes 999 and
    // the carry becomes -1, so the time moves back one second.
    int32_t rest = milliseconds % 1000;
    if (rest < 0) {
        rest += 1000;
        --carry;
    }
    Set(key, PropertyValue::Time({seconds + carry, rest}));
}

void PropertiesNode::SetList(std::string_view key, std::vector<std::string> values) {
    Set(key, PropertyValue::List(std::move(values)));
}

void PropertiesNode::SetObject(std::string_view key, const PropertiesNode& node) {
    Set(key, PropertyValue::Object(node));
}

void PropertiesNode::Merge(const PropertiesNode& other) {
    // Each value goes through Set as a copy. Nested objects share their node instead of being
    // copied deeply, and keys present in both sets take the other set's value.
    for (const auto& [key, value] : other) Set(key, value);
}

}  // namespace event_sdk
