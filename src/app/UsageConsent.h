#pragma once
// The user's own answer to "send anonymous usage statistics?", kept in the
// installer's per-user registry key so that the next run asks nothing and
// sends nothing once it was no.
#include <optional>

// What an earlier run remembered; nothing when the user never chose.
std::optional<bool> RememberedUsageStatistics();
// Remembers the choice for the next run; false when it could not be written.
bool RememberUsageStatistics(bool on);
