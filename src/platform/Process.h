#pragma once
// Child processes with redirected standard streams, never started through a
// shell: posix_spawn here, CreateProcessW on Windows. Descriptors and handles we
// create are not inherited; the child sees only its three standard streams
// (and, here, a sanitised environment).
#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

#if defined(_WIN32)
using Handle = void*;
inline constexpr Handle kNullHandle = nullptr;
#else
using Handle = int;
inline constexpr Handle kNullHandle = -1;
#endif
inline constexpr uint32_t kStillActive = 259;

// Both ends close-on-exec; false on failure.
bool CreatePipe(Handle& readEnd, Handle& writeEnd);
void CloseHandle(Handle& handle);  // sets it to kNullHandle
// Blocks until data arrives; false at end of stream (every writer closed) or on error.
bool ReadFile(Handle handle, void* buffer, size_t size, size_t& bytesRead);
bool WriteFile(Handle handle, const void* buffer, size_t size);
// Waits at most timeoutMs for data or end of stream; true when a read will not block.
bool WaitReadable(Handle handle, int timeoutMs);

struct ChildProcess {
    int processId = 0;
    bool reaped = false;
    uint32_t exitCode = 0;
    int signal = 0;  // the signal that ended it; 0 when it exited by itself
#if defined(_WIN32)
    void* process = nullptr;  // the process handle, until ReleaseChild
#endif
};

// The environment a child gets: ours without the variables that inject code
// into it (LD_PRELOAD, LD_LIBRARY_PATH, LD_AUDIT, ...).
std::vector<std::string> SanitisedEnvironment();

// Starts `arguments[0]` (searched on PATH when it has no "/"). stdinRead,
// stdoutWrite and stderrWrite become the child's 0, 1 and 2 (kNullHandle: /dev/null).
// An empty workingFolder keeps ours. A child whose output nobody reads any
// more gets EPIPE from its writes instead of being ended (as on Windows).
// Returns 0 or the errno of the failure.
int Spawn(const std::vector<std::string>& arguments, Handle stdinRead, Handle stdoutWrite, Handle stderrWrite,
          const std::string& workingFolder, ChildProcess& child);
// Starts the program a Windows-style command line names: its first argument,
// searched on PATH when it has no folder. On Windows the child receives the
// text exactly as given; here it is split with the system's argument rules.
// With `program`, an open file of that program, the child is started from that
// very file rather than from whatever its name means by then: here through
// the descriptor (which the child keeps as its descriptor 3, so that a script
// can be read by its interpreter), on Windows by its name while the caller
// holds the handle that keeps it from being replaced.
int SpawnCommandLine(const std::wstring& commandLine, Handle stdinRead, Handle stdoutWrite,
                     Handle stderrWrite, ChildProcess& child, Handle program = kNullHandle);
// Spawns without redirection and forgets the child (it is reaped when it ends).
int SpawnDetached(const std::vector<std::string>& arguments, const std::string& workingFolder);
// kStillActive while the child runs; a child killed by a signal gives 128 + signal.
uint32_t GetExitCode(ChildProcess& child);
void WaitForExit(ChildProcess& child);
// "SIGSEGV" for 11 and so on; the number when the signal has no name.
std::string SignalName(int signal);
// Asks a child that is still running to end (SIGTERM); the caller still waits for it.
void Terminate(const ChildProcess& child);
// Lets go of the child: reaps it when it has ended, and closes what refers to it.
void ReleaseChild(ChildProcess& child);

}  // namespace Platform
