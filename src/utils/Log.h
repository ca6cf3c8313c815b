#pragma once
// The diagnostic log: one line per notable step, stamped with process, thread,
// local time, the calling function and the source line, written to the
// developer-only debug output. There are no levels and no log file.
//
// The message is a wide printf-style format written by the program itself,
// never text from a user or a file. As on the system this code came from, "%s"
// in it takes a wide text; "%hs" takes a narrow (UTF-8) one.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace Utils {

// "<P%05d><T%05d><%04d-%02d-%02d %02d:%02d:%02d.%03d>(%s)<%04d>: "
std::wstring FormatLogPrefix(uint32_t processId, uint32_t threadId, const Platform::LocalTime& time,
                             const wchar_t* function, int line);

void Log(const wchar_t* function, int line, const wchar_t* messageFormat, ...);

// The function field for a line written in the function whose full signature
// the compiler gives as `signature`: its qualified name without return type,
// parameters or template arguments ("void CMainWnd::ShowBox(int)" gives
// "CMainWnd::ShowBox"). A lambda is named by the function it is written in,
// and a function of a file's own unnamed namespace by its name alone.
std::wstring FunctionTag(std::string_view signature);

}  // namespace Utils

// Logs from the function it is written in, so the line's function field names
// that function whatever it is renamed to or moved into.
#define LEXIVAR_LOG(messageFormat, ...)                                       \
    ::Utils::Log(::Utils::FunctionTag(__PRETTY_FUNCTION__).c_str(), __LINE__, \
                 messageFormat __VA_OPT__(, ) __VA_ARGS__)
