#include "platform/CrashHandler.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <exception>

namespace Platform {
namespace {

CrashHook& Hook() {
    static CrashHook hook;
    return hook;
}

std::atomic<bool> g_reported{false};
// What the process ends with when the hook overruns its time: the crash's own
// code when there is one, so whoever watches still sees what happened.
std::atomic<DWORD> g_exitCode{3};

DWORD WINAPI Watchdog(void*) {
    Sleep(kCrashHookSeconds * 1000);
    TerminateProcess(GetCurrentProcess(), g_exitCode.load());
    return 0;
}

// The hook may wait for a lock the crashed code held: a thread of its own
// ends the process when the hook has not returned in time.
void ReportOnce(DWORD exitCode) {
    if (g_reported.exchange(true)) return;
    g_exitCode = exitCode;
    HANDLE watchdog = CreateThread(nullptr, 64 * 1024, Watchdog, nullptr, 0, nullptr);
    if (Hook()) Hook()();
    if (watchdog != nullptr) {
        TerminateThread(watchdog, 0);
        ::CloseHandle(watchdog);
    }
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
    ReportOnce(info != nullptr && info->ExceptionRecord != nullptr ? info->ExceptionRecord->ExceptionCode
                                                                   : 3);
    // The system's own handling follows: the process ends with the exception's code.
    return EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void OnTerminate() {
    ReportOnce(3);  // the exit code abort() gives
    std::abort();
}

}  // namespace

void InstallCrashHandlers(CrashHook hook) {
    Hook() = std::move(hook);
    // A stack overflow leaves little stack for the filter: reserve some.
    ULONG reserve = 64 * 1024;
    SetThreadStackGuarantee(&reserve);
    SetUnhandledExceptionFilter(OnUnhandledException);
    std::set_terminate(OnTerminate);
}

}  // namespace Platform
