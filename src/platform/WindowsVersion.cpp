/*
 * Reports no version here: every call answers std::nullopt.
 */
#include "platform/WindowsVersion.h"

namespace Platform {

std::optional<WindowsVersion> GetWindowsVersion() { return std::nullopt; }

}  // namespace Platform
