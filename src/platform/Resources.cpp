/*
 * Keeps one table of byte blobs for the whole process, keyed by type and id. RegisterResource
 * fills it and FindResourceBytes searches it; both hold the table's mutex, so registrations from
 * static initialisers and lookups from any thread never overlap. Lookup scans the entries in
 * order.
 */
#include "platform/Resources.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {
namespace {

struct Resource {
    std::string type;
    int id = 0;
    ResourceBytes bytes;
};

struct ResourceTable {
    std::mutex lock;
    std::vector<Resource> entries;
};

// Function-local so that registrations from other objects' static initialisers
// always find a constructed registry, whatever the link order.
ResourceTable& TheTable() {
    static ResourceTable registry;
    return registry;
}

// Folds only A to Z, so "Icon" matches "ICON", but bytes outside ASCII must be equal.
bool SameType(std::string_view a, std::string_view b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

const Resource* Find(const ResourceTable& registry, std::string_view type, int id) {
    for (const Resource& entry : registry.entries) {
        if (entry.id == id && SameType(entry.type, type)) return &entry;
    }
    return nullptr;
}

}  // namespace

bool RegisterResource(std::string_view type, int id, ResourceBytes bytes) {
    ResourceTable& registry = TheTable();
    std::lock_guard guard(registry.lock);
    // A duplicate under any letter case of the type is refused, so the first registration wins.
    if (Find(registry, type, id) != nullptr) return false;
    registry.entries.push_back(Resource{std::string(type), id, bytes});
    return true;
}

ResourceBytes FindResourceBytes(std::string_view type, int id) {
    ResourceTable& registry = TheTable();
    std::lock_guard guard(registry.lock);
    const Resource* entry = Find(registry, type, id);
    return entry != nullptr ? entry->bytes : ResourceBytes{};
}

}  // namespace Platform
