#include "app/UsageConsent.h"

#include <string>

#include "utils/Registry.h"

namespace {

// The same name and values as the settings file's switch.
constexpr wchar_t kValueName[] = L"IsEnableAppSensors";

}  // namespace

std::optional<bool> RememberedUsageStatistics() {
    uint32_t type = 0;
    std::wstring text;
    if (!Utils::ReadRegString(kValueName, type, text) || type != Utils::REG_SZ) return std::nullopt;
    // Only the two texts this program writes count; anything else is no answer.
    if (text == L"true") return true;
    if (text == L"false") return false;
    return std::nullopt;
}

bool RememberUsageStatistics(bool on) { return Utils::WriteRegString(kValueName, on ? L"true" : L"false"); }
