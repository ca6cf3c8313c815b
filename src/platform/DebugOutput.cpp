#include "platform/DebugOutput.h"

#include <syslog.h>
#include <unistd.h>
#include <mutex>

namespace Platform {
namespace {

void OpenJournal() {
    static std::once_flag once;
    std::call_once(once, [] { openlog("lexivar-setup", LOG_PID | LOG_NDELAY, LOG_USER); });
}

}  // namespace

void SystemDebugOutput(std::string_view utf8Line, bool toStderr) {
    OpenJournal();
    // The line is data, never a format.
    syslog(LOG_DEBUG, "%.*s", static_cast<int>(utf8Line.size()), utf8Line.data());
    if (toStderr) {
        // One write per line keeps lines of different threads whole.
        ssize_t ignored = write(STDERR_FILENO, utf8Line.data(), utf8Line.size());
        (void)ignored;
    }
}

}  // namespace Platform
