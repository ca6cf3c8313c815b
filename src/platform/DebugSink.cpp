/*
 * Sends each debug line to the test sink, if one is set, then to the system output. The mutex
 * keeps the sink from being replaced while it runs, and the stderr copy is decided once per
 * process.
 */
#include "platform/DebugOutput.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Platform {
namespace {

bool CopyToStderr() {
    static const bool copy = [] {
        const char* value = std::getenv("LEXIVAR_DEBUG_OUTPUT");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return copy;
}

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

DebugSink& Sink() {
    static DebugSink sink;
    return sink;
}

}  // namespace

void SetDebugOutputSink(DebugSink sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    Sink() = std::move(sink);
}

void DebugOutput(std::string_view utf8Line) {
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        // The lock is held while the sink runs, so a sink must not call DebugOutput or
        // SetDebugOutputSink.
        if (Sink()) Sink()(utf8Line);
    }
    SystemDebugOutput(utf8Line, CopyToStderr());
}

}  // namespace Platform
