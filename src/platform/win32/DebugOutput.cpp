#include "platform/DebugOutput.h"

#include <windows.h>

#include <cstdio>

#include "platform/win32/Text.h"

namespace Platform {

void SystemDebugOutput(std::string_view utf8Line, bool toStderr) {
    OutputDebugStringW(Win32::Wide(utf8Line).c_str());
    if (toStderr) {
        // One write per line keeps lines of different threads whole.
        std::fwrite(utf8Line.data(), 1, utf8Line.size(), stderr);
        std::fflush(stderr);
    }
}

}  // namespace Platform
