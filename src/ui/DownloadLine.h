#pragma once
// The progress line of a download: the percentage, the size downloaded of
// the total, the speed and the time left, in the interface language.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

// What is known of a download at one moment; what is not known stays empty.
struct DownloadFigures {
    int percent = 0;
    std::optional<uint64_t> doneBytes;
    std::optional<uint64_t> totalBytes;
    std::optional<double> bytesPerSecond;  // nothing until two reports have been seen
};

// The wording of the line in one language: the whole line with its fields
// ({percent}, {done}, {total}, {speed}, {left}), the line for a download whose
// size is not known ({percent} only), and the text of an unknown figure.
struct DownloadWords {
    std::wstring line;
    std::wstring percentOnly;
    std::wstring unknown;
};

// The words of the interface language.
DownloadWords LocalDownloadWords();

// The line for `figures`. Whatever the figures hold (no total, a speed of
// zero, not a number), each field is a sane figure or `unknown`, never
// negative; the time left is only told while bytes are still arriving.
std::wstring DownloadLineText(const DownloadWords& words, const DownloadFigures& figures);

// Seconds as "m:ss", or "h:mm:ss" from an hour on.
std::wstring DurationText(uint64_t seconds);

// Turns the downloader's reports (share done, the package's length) into the
// figures of the line, measuring the speed over the last few seconds on a
// steady clock. A clock that goes back (or a count that does) starts the
// measuring over; a clock that jumps ahead only makes one slow sample.
class DownloadMeter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kDisplayPeriod{500};

    void Reset();
    void Add(double share, std::optional<uint64_t> totalBytes, Clock::time_point now);
    DownloadFigures Figures(int percent) const;
    // True at most twice a second (and for the first report): the line is
    // shown then, and the moment is remembered.
    bool TakeDisplayTurn(Clock::time_point now);

private:
    struct Sample {
        Clock::time_point at;
        uint64_t bytes;
    };
    std::deque<Sample> m_samples;
    std::optional<uint64_t> m_total;
    std::optional<Clock::time_point> m_lastShown;
};
