/*
 * Wraps POSIX clocks and ids: wall-clock local time, a monotonic millisecond tick, the process and
 * kernel thread ids, and a sleep.
 */
#include "platform/Clock.h"

#include <sys/syscall.h>
#include <unistd.h>
#include <ctime>

namespace Platform {

LocalTime GetLocalTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    localtime_r(&now.tv_sec, &parts);
    LocalTime t;
    // tm counts years from 1900 and months from 0.
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    t.milliseconds = static_cast<int>(now.tv_nsec / 1000000);
    return t;
}

uint32_t GetTickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Truncating to 32 bits wraps the tick about every 49.7 days (2^32 ms).
    return static_cast<uint32_t>(ms);
}

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

// gettid gives the kernel thread id, not the pthread_t value.
uint32_t CurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

void SleepMilliseconds(uint32_t ms) {
    timespec delay{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // On interruption, nanosleep stores the time still left in delay, so each retry sleeps only
    // the remainder.
    while (nanosleep(&delay, &delay) != 0) {
    }
}

}  // namespace Platform
