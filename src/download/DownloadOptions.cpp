/*
 * Reads the calendar clock, which falls back to system time, and builds the retry schedule from a
 * download's options.
 */
#include "download/DownloadOptions.h"

#include <ctime>

std::int64_t CalendarSeconds(const DownloadOptions& options) {
    return options.now ? options.now() : static_cast<std::int64_t>(std::time(nullptr));
}

retry_policy::Schedule RetrySchedule(const DownloadOptions& options) {
    return retry_policy::Schedule(options.retry, options.random);
}
