#include "platform/SingleInstance.h"

#include <windows.h>

#include "platform/win32/Text.h"

namespace Platform {

bool SingleInstanceLock::Acquire(const std::string& fullName) {
    if (Held()) return true;
    m_heldElsewhere = false;
    m_failure.clear();
    // The mutex lives in this session's namespace; the system closes it when
    // the process ends, crash or not.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, Win32::Wide(fullName).c_str());
    if (mutex == nullptr) {
        m_failure = "CreateMutexW failed, error " + std::to_string(GetLastError());
        return false;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        m_heldElsewhere = true;
        return false;
    }
    m_mutex = mutex;
    return true;
}

void SingleInstanceLock::Release() {
    if (m_mutex != nullptr) ::CloseHandle(static_cast<HANDLE>(m_mutex));
    m_mutex = nullptr;
}

}  // namespace Platform
