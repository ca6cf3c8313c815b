/*
 * Asks the operating system directly how many handles or descriptors are open and what name it
 * keeps for a thread. One implementation is built for Windows and one for POSIX.
 */
#include "utils/process_probe.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#endif

#include <fstream>

namespace lexivar::test {

#if defined(_WIN32)
// Handle values are multiples of four; the system answers for the open ones.
int OpenHandles() {
    int count = 0;
    // Only multiples of four below 65536 are probed; GetHandleInformation succeeds only for open
    // handles.
    for (uintptr_t value = 4; value < 65536; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

std::string ThreadName(uint32_t threadId) {
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    // Looked up at run time; if the lookup fails, the name stays "<unknown>".
    const auto get = reinterpret_cast<GetDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, threadId);
    std::string name = "<unknown>";
    PWSTR description = nullptr;
    if (get != nullptr && thread != nullptr && get(thread, &description) >= 0 && description != nullptr) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, description, -1, nullptr, 0, nullptr, nullptr);
        // n counts the terminating zero, which pop_back removes after the second conversion.
        name.assign(n > 0 ? static_cast<size_t>(n) : 1, '\0');
        WideCharToMultiByte(CP_UTF8, 0, description, -1, name.data(), n, nullptr, nullptr);
        name.pop_back();
    }
    // Releases the buffer GetThreadDescription allocated for the description.
    LocalFree(description);
    if (thread != nullptr) CloseHandle(thread);
    return name;
}
#else
int OpenHandles() {
    int count = 0;
    // Only descriptors below 1024 are counted; fcntl returns -1 for a closed one.
    for (int fd = 0; fd < 1024; ++fd)
        if (fcntl(fd, F_GETFD) != -1) ++count;
    return count;
}

std::string ThreadName(uint32_t threadId) {
    // If the file cannot be opened, the name comes back empty.
    std::ifstream in("/proc/self/task/" + std::to_string(threadId) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}
#endif

}  // namespace lexivar::test
