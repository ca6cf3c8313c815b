#include "platform/ThreadName.h"

#include <windows.h>

#include "platform/win32/Text.h"

namespace Platform {

void SetCurrentThreadName(const std::string& name) {
    // Debuggers and process viewers read the thread description; systems
    // before Windows 10 1607 have none, and the thread stays unnamed there.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto set = reinterpret_cast<SetDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (set != nullptr) set(GetCurrentThread(), Win32::Wide(name).c_str());
}

}  // namespace Platform
