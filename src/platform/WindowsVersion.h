#pragma once
// The version numbers of the running Windows; other systems have none.
#include <cstdint>
#include <optional>

namespace Platform {

struct WindowsVersion {
    uint32_t major = 0;  // 0 when the system does not say
    uint32_t minor = 0;
    uint32_t build = 0;  // low 16 bits
    bool serverR2 = false;
};

std::optional<WindowsVersion> GetWindowsVersion();

}  // namespace Platform
