#pragma once
// Who we run as, and who sits at the console.
#include <string>

namespace Platform {

// Effective uid 0 (Windows: the token is in the Administrators group).
bool IsProcessAdmin();
// The account is root or a member of "sudo", "wheel" or "admin" (Windows: an
// administrator account). False for unknown accounts.
bool IsAdminAccount(const std::string& userName);
// The user of the active session on seat0, falling back to our login name
// (Windows: the user of the console session).
bool GetConsoleUserName(std::string& userName);

}  // namespace Platform
