/*
 * Thin wrappers over the Win32 clock, process and thread calls.
 */
#include "platform/Clock.h"

#include <windows.h>

namespace Platform {

LocalTime GetLocalTime() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

// Wraps to zero about every 49.7 days.
uint32_t GetTickCount() { return ::GetTickCount(); }
uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }
uint32_t CurrentThreadId() { return ::GetCurrentThreadId(); }
void SleepMilliseconds(uint32_t ms) { ::Sleep(ms); }

}  // namespace Platform
