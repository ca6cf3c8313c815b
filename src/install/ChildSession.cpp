/*
 * Starts a child process with error, output and input pipes, follows its standard output in whole
 * lines, and records how it ended. Launch first clears any earlier run through Finish; Follow
 * polls the output pipe, feeding each block through the line carrier to the reader until the
 * reader stops, the stop time passes, the session is abandoned, or the child has exited with
 * nothing left to read. Finish then waits up to a grace period, records the exit only if the child
 * ended, and closes every handle. ExitText writes a failure text that ReadExitText reads back.
 */
#include "install/ChildSession.h"

#include <thread>

#include "platform/Process.h"

namespace Install {
namespace {

// Each pipe wait or idle sleep lasts at most this long, so Abandon and a stop time take effect
// within about one poll.
constexpr int kPollMs = 100;
constexpr size_t kReadBlock = 16 * 1024;

}  // namespace

ChildSession::~ChildSession() { Finish(std::chrono::milliseconds(0)); }

bool ChildSession::Launch(const std::wstring& commandLine, Utils::Handle program) {
    // A previous child is closed without waiting, and the carrier, last exit and stop time are
    // reset so nothing of the earlier run carries into this one.
    Finish(std::chrono::milliseconds(0));
    m_lines = LineCarrier();
    m_lastExit.reset();
    m_stopAt = std::chrono::steady_clock::time_point::max();
    m_process = std::make_unique<Utils::Process>();
    try {
        m_process->m_errorPipe.Create();
        m_process->m_outputPipe.Create();
        m_process->m_inputPipe.Create();
        m_process->Launch(commandLine, program);
        return true;
    } catch (const std::exception&) {
        // Any pipe or launch failure throws; whatever was made is closed and the session holds no
        // process, so Follow returns ChildExited at once and LastExit stays empty.
        m_process->CloseAll();
        m_process.reset();
        return false;
    }
}

ChildSession::End ChildSession::Follow(const LineReader& reader) {
    if (!m_process) return End::ChildExited;
    const Utils::Handle out = m_process->m_outputPipe.m_readEnd;
    char buffer[kReadBlock];
    bool outputEnded = false;
    for (;;) {
        if (m_abandoned.load() || std::chrono::steady_clock::now() >= m_stopAt) return End::Stopped;
        // Asked before reading: output written just before the exit is still
        // in the pipe and is read before the run counts as ended.
        const bool exited = m_process->GetExitCode() != Utils::STILL_ACTIVE;
        bool readable = false;
        if (!outputEnded) {
            readable = Platform::WaitReadable(out, kPollMs);
            size_t got = 0;
            if (readable && Utils::ReadFile(out, buffer, sizeof buffer, got) && got > 0) {
                const std::string_view lines = m_lines.Feed(std::string_view(buffer, got));
                // Returning on the reader's request leaves any unfinished line in the carrier
                // unread.
                if (!lines.empty() && reader(lines)) return End::Stopped;
                continue;
            }
            // A read that fails or yields nothing on a readable pipe also counts as the output's
            // end.
            outputEnded = readable;  // readable but nothing to read: every writer has closed it
        } else if (!exited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        // A grandchild may keep the pipe open after the child ended; the
        // child's end is what counts once nothing more is waiting to be read.
        if (exited && (outputEnded || !readable)) {
            // TakeRest hands over a last line that lacks its "\n".
            const std::string rest = m_lines.TakeRest();
            if (!rest.empty() && reader(rest)) return End::Stopped;
            return End::ChildExited;
        }
    }
}

void ChildSession::Terminate() {
    if (m_process) Platform::Terminate(m_process->m_processInformation.child);
}

bool ChildSession::Finish(std::chrono::milliseconds grace) {
    if (!m_process) return true;
    const auto deadline = std::chrono::steady_clock::now() + grace;
    // With a grace of 0 the state is checked once and nothing sleeps; Abandon also cuts the wait
    // short.
    bool ended = m_process->GetExitCode() != Utils::STILL_ACTIVE;
    while (!ended && !m_abandoned.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ended = m_process->GetExitCode() != Utils::STILL_ACTIVE;
    }
    // Only an ended child is waited for and recorded; one still running leaves LastExit empty and
    // keeps running after its handles close.
    if (ended) {
        m_process->Wait();
        const Platform::ChildProcess& child = m_process->m_processInformation.child;
        m_lastExit = Exit{child.exitCode, child.signal};
    }
    m_process->CloseAll();
    m_process.reset();
    return ended;
}

namespace {

constexpr std::wstring_view kExitedWith = L"异常退出，退出码 ";
constexpr std::wstring_view kSignalBefore = L"被信号 ";
constexpr std::wstring_view kSignalAfter = L" 终止";

}  // namespace

std::wstring ChildSession::ExitText(const std::wstring& who, const Exit& exit) {
    // For example, code 5 with no signal gives `who`, the exit wording, then "5".
    if (exit.signal == 0) return who + std::wstring(kExitedWith) + std::to_wstring(exit.code);
    const std::string name = Platform::SignalName(exit.signal);
    return who + std::wstring(kSignalBefore) + std::wstring(name.begin(), name.end()) +
           std::wstring(kSignalAfter);
}

std::optional<ChildSession::ExitWords> ChildSession::ReadExitText(const std::wstring& who,
                                                                  std::wstring_view text) {
    if (!text.starts_with(who)) return std::nullopt;
    text.remove_prefix(who.size());
    ExitWords words;
    if (text.starts_with(kExitedWith)) {
        text.remove_prefix(kExitedWith.size());
        // Exactly as ExitText writes a status: digits, no leading zero.
        if (text.empty() || text.size() > 10 ||
            text.find_first_not_of(L"0123456789") != std::wstring_view::npos ||
            (text.size() > 1 && text.front() == L'0'))
            return std::nullopt;
        // At most ten plain digits were allowed, so this cannot overflow; 4294967296 still passes
        // that check and is refused next.
        const unsigned long long code = std::stoull(std::wstring(text));
        if (code > 0xFFFFFFFFull) return std::nullopt;
        words.code = static_cast<uint32_t>(code);
        return words;
    }
    if (text.starts_with(kSignalBefore) && text.ends_with(kSignalAfter) &&
        text.size() > kSignalBefore.size() + kSignalAfter.size()) {
        words.bySignal = true;
        words.signal =
            text.substr(kSignalBefore.size(), text.size() - kSignalBefore.size() - kSignalAfter.size());
        // A signal's name is one word of letters and digits.
        if (words.signal.find_first_not_of(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-") != std::wstring::npos)
            return std::nullopt;
        return words;
    }
    return std::nullopt;
}

}  // namespace Install
