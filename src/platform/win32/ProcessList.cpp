#include "platform/ProcessList.h"

#include <windows.h>

#include <tlhelp32.h>  // needs windows.h first

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/win32/Text.h"

namespace Platform {
namespace {

using Win32::OwnedHandle;

// The user a token belongs to, as its SID's bytes; empty when it cannot be read.
std::vector<BYTE> TokenUser(HANDLE token) {
    DWORD size = 0;
    GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, ::TokenUser, buffer.data(), size, &size)) return {};
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    if (!IsValidSid(sid)) return {};
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

std::vector<BYTE> ProcessUser(DWORD id) {
    OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process.Valid()) return {};  // another account's, or gone
    HANDLE token = nullptr;
    if (!OpenProcessToken(process.get(), TOKEN_QUERY, &token)) return {};
    OwnedHandle owned(token);
    return TokenUser(token);
}

}  // namespace

std::vector<uint32_t> FindProcessesByImageName(const std::string& imageName, bool ownOnly) {
    std::vector<uint32_t> found;
    if (imageName.empty()) return found;
    const std::wstring wanted = Win32::Wide(imageName);
    OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.Valid()) return found;
    std::vector<BYTE> self;
    if (ownOnly) {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return found;
        OwnedHandle owned(token);
        self = TokenUser(token);
        if (self.empty()) return found;  // nobody can be proved to be us
    }
    const DWORD selfId = GetCurrentProcessId();
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        // The snapshot's names are the program files' names as the system keeps
        // them; the comparison is exact, as on every other system.
        if (entry.th32ProcessID == selfId || wanted != entry.szExeFile) continue;
        // A process whose owner cannot be read is not counted as ours.
        if (ownOnly && ProcessUser(entry.th32ProcessID) != self) continue;
        found.push_back(static_cast<uint32_t>(entry.th32ProcessID));
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace Platform
