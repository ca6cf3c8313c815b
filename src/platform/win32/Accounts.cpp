/*
 * Answers account questions through Windows security and network calls. It tells whether this
 * process's token is in the built-in Administrators group, whether a named account has
 * administrator privilege, and who is at the active console session.
 */
#include "platform/Accounts.h"

#include <windows.h>

#include <lm.h>
#include <wtsapi32.h>

#include "platform/win32/Text.h"

namespace Platform {

bool IsProcessAdmin() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &administrators))
        return false;
    BOOL member = FALSE;
    const bool ok = CheckTokenMembership(nullptr, administrators, &member) != FALSE;
    FreeSid(administrators);
    // A failed membership check counts as not a member.
    return ok && member != FALSE;
}

bool IsAdminAccount(const std::string& userName) {
    LPBYTE buffer = nullptr;
    if (NetUserGetInfo(nullptr, Win32::Wide(userName).c_str(), 1, &buffer) != NERR_Success) return false;
    // Level 1 makes the buffer a USER_INFO_1. Any lookup failure, an unknown name included,
    // answers false.
    const bool admin = reinterpret_cast<USER_INFO_1*>(buffer)->usri1_priv == USER_PRIV_ADMIN;
    NetApiBufferFree(buffer);
    return admin;
}

bool GetConsoleUserName(std::string& userName) {
    LPWSTR buffer = nullptr;
    DWORD bytes = 0;
    // When the query fails, userName keeps what it held.
    if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTSGetActiveConsoleSessionId(), WTSUserName,
                                     &buffer, &bytes))
        return false;
    userName = Win32::Utf8(buffer);
    WTSFreeMemory(buffer);
    return true;
}

}  // namespace Platform
