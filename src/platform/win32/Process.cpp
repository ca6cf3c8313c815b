/*
 * Starts child processes with chosen standard streams, moves bytes through anonymous pipes, and
 * follows each child through a ChildProcess record. Every start goes through Start, which gives
 * the child inheritable copies of just three handles and drops them after creation. The caller's
 * own pipe ends are never inheritable. A record owns its process handle until ReleaseChild, and
 * once GetExitCode or WaitForExit has settled the child, the stored code answers later calls.
 */
#include "platform/Process.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/CommandLineSplit.h"
#include "platform/win32/Text.h"

namespace Platform {
namespace {

using Win32::OwnedHandle;

// An inheritable copy of one of our handles, or of the null device for none;
// only these copies reach the child, and only for the time of the start.
HANDLE InheritableCopy(Handle handle) {
    HANDLE copy = nullptr;
    // A missing stream becomes the NUL device, so the child reads end-of-file at once and its
    // writes are thrown away.
    if (handle == kNullHandle) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        copy = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
        // CreateFileW fails with INVALID_HANDLE_VALUE rather than null; mapping it to null gives
        // Start a single failure value to test.
        return copy == INVALID_HANDLE_VALUE ? nullptr : copy;
    }
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

// Starts the command line with the three handles as its standard streams and
// nothing else inherited: the handle list keeps handles that other threads
// are making inheritable at the same moment out of this child.
int Start(const std::wstring& commandLine, const std::wstring& workingFolder, Handle in, Handle out,
          Handle err, DWORD flags, ChildProcess& child) {
    // The record is reset first, so a failed start leaves no process, which GetExitCode answers
    // with 0 and ReleaseChild passes over.
    child = ChildProcess{};
    if (commandLine.empty()) return ERROR_FILE_NOT_FOUND;
    OwnedHandle streams[3] = {OwnedHandle(InheritableCopy(in)), OwnedHandle(InheritableCopy(out)),
                              OwnedHandle(InheritableCopy(err))};
    HANDLE list[3];
    for (int i = 0; i < 3; ++i) {
        // A failed copy ends the start, reporting the system's last error, or ERROR_INVALID_HANDLE
        // when that error is zero.
        if (!streams[i].Valid())
            return static_cast<int>(GetLastError() != 0 ? GetLastError() : ERROR_INVALID_HANDLE);
        list[i] = streams[i].get();
    }

    SIZE_T attributeBytes = 0;
    // This first call only reports the size needed for one attribute; it fails by design, so its
    // result is ignored.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeBytes);
    std::vector<unsigned char> attributeBuffer(attributeBytes);
    auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &attributeBytes))
        return static_cast<int>(GetLastError());
    // If the list cannot be set, the start still goes ahead, but without the extended information,
    // under plain inheritance.
    const bool listed = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, list,
                                                  sizeof list, nullptr, nullptr);

    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof info;
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    info.StartupInfo.wShowWindow = SW_HIDE;
    info.StartupInfo.hStdInput = list[0];
    info.StartupInfo.hStdOutput = list[1];
    info.StartupInfo.hStdError = list[2];
    if (listed) flags |= EXTENDED_STARTUPINFO_PRESENT;

    // CreateProcessW may write into the command line.
    std::vector<wchar_t> text(commandLine.begin(), commandLine.end());
    text.push_back(L'\0');
    PROCESS_INFORMATION process{};
    // Inheritance must be switched on for the listed handles to reach the child; the attribute
    // list then limits it to those three.
    const BOOL started =
        CreateProcessW(nullptr, text.data(), nullptr, nullptr, TRUE, flags, nullptr,
                       workingFolder.empty() ? nullptr : workingFolder.c_str(), &info.StartupInfo, &process);
    const DWORD error = started ? 0 : GetLastError();
    DeleteProcThreadAttributeList(attributes);
    if (!started) return error != 0 ? static_cast<int>(error) : ERROR_FILE_NOT_FOUND;
    ::CloseHandle(process.hThread);
    child.process = process.hProcess;
    child.processId = static_cast<int>(process.dwProcessId);
    return 0;
}

std::wstring CommandLineOf(const std::vector<std::string>& arguments) {
    std::vector<std::wstring> wide;
    for (const std::string& argument : arguments) wide.push_back(Win32::Wide(argument));
    return QuoteArguments(wide);
}

void Settle(ChildProcess& child) {
    DWORD code = 0;
    child.exitCode = GetExitCodeProcess(child.process, &code) ? code : 0;
    child.reaped = true;
}

}  // namespace

bool CreatePipe(Handle& readEnd, Handle& writeEnd) {
    // Neither end is inheritable; a child only ever receives the duplicates that Start makes.
    SECURITY_ATTRIBUTES private_{sizeof private_, nullptr, FALSE};
    HANDLE r = nullptr, w = nullptr;
    if (!::CreatePipe(&r, &w, &private_, 0)) return false;
    readEnd = r;
    writeEnd = w;
    return true;
}

void CloseHandle(Handle& handle) {
    if (handle != kNullHandle) ::CloseHandle(handle);
    handle = kNullHandle;
}

bool ReadFile(Handle handle, void* buffer, size_t size, size_t& bytesRead) {
    bytesRead = 0;
    // A null handle or an empty buffer counts as failure, never as a success with zero bytes.
    if (handle == kNullHandle || size == 0) return false;
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size, MAXDWORD));
    if (!::ReadFile(handle, buffer, want, &n, nullptr) || n == 0)
        return false;  // broken pipe: every writer left
    bytesRead = n;
    return true;
}

bool WriteFile(Handle handle, const void* buffer, size_t size) {
    const char* data = static_cast<const char*>(buffer);
    // A write may take fewer bytes than asked: writing 10 bytes with 4 taken goes on with the last
    // 6. A write that takes 0 bytes counts as failure so the loop cannot spin forever.
    while (size > 0) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(size, MAXDWORD));
        if (!::WriteFile(handle, data, want, &n, nullptr) || n == 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

bool WaitReadable(Handle handle, int timeoutMs) {
    // Anonymous pipes cannot be waited on; peek in short steps instead.
    const DWORD start = ::GetTickCount();
    for (;;) {
        DWORD available = 0;
        // A failed peek means the pipe is broken or the handle is not a pipe. Reporting it as
        // readable lets the next read return at once with that failure.
        if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr))
            return true;  // a read ends at once
        if (available > 0) return true;
        // Unsigned subtraction keeps elapsed correct even when GetTickCount wraps around between
        // the two readings.
        const DWORD elapsed = ::GetTickCount() - start;
        // With a timeout of 25 ms, the loop sleeps 10, 10 and 5 ms, and then a last peek that
        // finds no data returns false.
        if (elapsed >= static_cast<DWORD>(timeoutMs)) return false;
        ::Sleep(std::min<DWORD>(10, static_cast<DWORD>(timeoutMs) - elapsed));
    }
}

// Returns every entry of this process's environment block, in order, converted to UTF-8; nothing
// is dropped or changed.
std::vector<std::string> SanitisedEnvironment() {
    std::vector<std::string> env;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return env;
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1)
        env.push_back(Win32::Utf8(entry));
    FreeEnvironmentStringsW(block);
    return env;
}

int Spawn(const std::vector<std::string>& arguments, Handle stdinRead, Handle stdoutWrite, Handle stderrWrite,
          const std::string& workingFolder, ChildProcess& child) {
    if (arguments.empty() || arguments[0].empty()) return ERROR_FILE_NOT_FOUND;
    return Start(CommandLineOf(arguments), Win32::Wide(workingFolder), stdinRead, stdoutWrite, stderrWrite, 0,
                 child);
}

// The trailing handle is accepted and ignored here, and the child starts in the current folder.
int SpawnCommandLine(const std::wstring& commandLine, Handle stdinRead, Handle stdoutWrite,
                     Handle stderrWrite, ChildProcess& child, Handle) {
    return Start(commandLine, {}, stdinRead, stdoutWrite, stderrWrite, 0, child);
}

int SpawnDetached(const std::vector<std::string>& arguments, const std::string& workingFolder) {
    if (arguments.empty() || arguments[0].empty()) return ERROR_FILE_NOT_FOUND;
    ChildProcess child;
    // DETACHED_PROCESS gives the child no console, and CREATE_NEW_PROCESS_GROUP keeps our Ctrl+C
    // from reaching it. Its handle is released at once, so its exit is never tracked.
    const int rc = Start(CommandLineOf(arguments), Win32::Wide(workingFolder), kNullHandle, kNullHandle,
                         kNullHandle, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, child);
    ReleaseChild(child);
    return rc;
}

uint32_t GetExitCode(ChildProcess& child) {
    if (child.reaped) return child.exitCode;
    // With no process, as after a failed start, the answer is 0, not kStillActive.
    if (child.process == nullptr) return 0;
    // A child may itself exit with 259; only the process object says whether it ended.
    if (WaitForSingleObject(child.process, 0) != WAIT_OBJECT_0) return kStillActive;
    Settle(child);
    return child.exitCode;
}

void WaitForExit(ChildProcess& child) {
    if (child.reaped || child.process == nullptr) return;
    WaitForSingleObject(child.process, INFINITE);
    Settle(child);
}

// Windows ends programs with exit codes, not signals.
std::string SignalName(int signal) { return std::to_string(signal); }

void Terminate(const ChildProcess& child) {
    // Termination does not wait for the process to end, so GetExitCode may still report
    // kStillActive until the process object signals.
    if (!child.reaped && child.process != nullptr) TerminateProcess(child.process, 1);
}

void ReleaseChild(ChildProcess& child) {
    if (child.process != nullptr) ::CloseHandle(child.process);
    child = ChildProcess{};
}

}  // namespace Platform
