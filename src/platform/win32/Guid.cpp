/*
 * Copies a new GUID from CoCreateGuid into the platform Guid, field by field, and returns false
 * when the system cannot make one.
 */
#include "platform/Guid.h"

#include <objbase.h>

#include <cstring>

namespace Platform {

bool CreateGuid(Guid& guid) {
    GUID g{};
    if (FAILED(CoCreateGuid(&g))) return false;
    guid.Data1 = g.Data1;
    guid.Data2 = g.Data2;
    guid.Data3 = g.Data3;
    std::memcpy(guid.Data4, g.Data4, sizeof guid.Data4);
    return true;
}

}  // namespace Platform
