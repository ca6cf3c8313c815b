#include "platform/DebugOutput.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/win32/Text.h"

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
        if (Sink()) Sink()(utf8Line);
    }
    OutputDebugStringW(Win32::Wide(utf8Line).c_str());
    if (CopyToStderr()) {
        // One write per line keeps lines of different threads whole.
        std::fwrite(utf8Line.data(), 1, utf8Line.size(), stderr);
        std::fflush(stderr);
    }
}

}  // namespace Platform
