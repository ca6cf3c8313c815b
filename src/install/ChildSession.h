#pragma once
// One run of a child program whose standard output speaks the console line
// protocol: start it with three pipes, hand whole output lines to the
// reader, and end it without letting a stuck child hold the caller forever.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "install/LineCarrier.h"
#include "utils/Process.h"

namespace Install {

class ChildSession final {
public:
    enum class End { ChildExited, Stopped };
    struct Exit {
        uint32_t code = 0;
        int signal = 0;  // the signal that ended the child; 0 when it exited itself
        bool Succeeded() const { return code == 0 && signal == 0; }
    };
    // Gets one or more whole lines ("\n"-separated; the very last line of the
    // output may lack its end). Returns true to stop reading (a final line was seen).
    using LineReader = std::function<bool(std::string_view lines)>;

    ChildSession() = default;
    ~ChildSession();
    ChildSession(const ChildSession&) = delete;
    ChildSession& operator=(const ChildSession&) = delete;

    // Creates the error, output and input pipes in this order and starts the
    // command line, from the open file `program` when one is given. False
    // when a pipe or the process cannot be created.
    bool Launch(const std::wstring& commandLine, Utils::Handle program = Utils::kNullHandle);

    // Reads until the reader asks to stop or the child has ended and its
    // output is exhausted; a last line without "\n" is still handed over.
    End Follow(const LineReader& reader);

    // Makes Follow return Stopped once `when` has passed, even while the
    // child stays silent. Callable from the reader.
    void StopReadingAt(std::chrono::steady_clock::time_point when) { m_stopAt = when; }

    // Any thread: Follow returns Stopped within one poll and Finish waits no
    // more. The child is not stopped: whatever it is doing (installing the
    // product) runs to its end on its own, while we stop watching.
    void Abandon() { m_abandoned.store(true); }
    bool IsAbandoned() const { return m_abandoned.load(); }

    // Ends a child that has stopped answering; Finish then collects it.
    void Terminate();

    // Waits for the child to end, at most `grace`, then closes everything. A
    // child still running then is left to finish on its own: it has already
    // reported, and waiting longer would keep the next start waiting too.
    // True when the child ended within the bound.
    bool Finish(std::chrono::milliseconds grace);

    // How the last child ended, once Finish has seen it end.
    std::optional<Exit> LastExit() const { return m_lastExit; }

    // What a failed exit tells the user, naming the program (`who`) and how it ended.
    static std::wstring ExitText(const std::wstring& who, const Exit& exit);
    // An ExitText of `who` read back, so that the window can say it in the
    // interface language; nothing for any other text (a package's own words).
    struct ExitWords {
        bool bySignal = false;
        uint32_t code = 0;    // the exit status, without a signal
        std::wstring signal;  // the signal's name (or number), with one
    };
    static std::optional<ExitWords> ReadExitText(const std::wstring& who, std::wstring_view text);

private:
    std::unique_ptr<Utils::Process> m_process;
    LineCarrier m_lines;
    std::chrono::steady_clock::time_point m_stopAt = std::chrono::steady_clock::time_point::max();
    std::atomic<bool> m_abandoned{false};
    std::optional<Exit> m_lastExit;
};

}  // namespace Install
