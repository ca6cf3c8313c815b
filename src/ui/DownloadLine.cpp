/*
 * Builds a download's progress line: DownloadMeter turns the downloader's reports into byte
 * samples kept over a sliding five-second window, Figures derives done, total and speed from them,
 * and DownloadLineText fills the language's pattern, putting the unknown word in any field it
 * cannot trust. TakeDisplayTurn limits how often the line is redrawn.
 */
#include "ui/DownloadLine.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "ui/UiTexts.h"

namespace {

// The speed is measured over this much of the recent past, so that it
// follows a change of pace within seconds but does not jump with every report.
constexpr std::chrono::seconds kSpeedWindow{5};
// Beyond this the time left says nothing useful.
constexpr double kLongestTimeLeft = 100.0 * 3600.0;

}  // namespace

DownloadWords LocalDownloadWords() {
    return {LocalText(ui_text::kDownloadLine), LocalText(ui_text::kDownloadPercentOnly),
            LocalText(ui_text::kUnknownFigure)};
}

std::wstring DurationText(uint64_t seconds) {
    wchar_t text[32];
    // 3725 seconds gives h = 1, m = 2, s = 5, so "1:02:05"; 125 seconds gives "2:05".
    const uint64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        std::swprintf(text, 32, L"%llu:%02llu:%02llu", static_cast<unsigned long long>(h),
                      static_cast<unsigned long long>(m), static_cast<unsigned long long>(s));
    else
        std::swprintf(text, 32, L"%llu:%02llu", static_cast<unsigned long long>(m),
                      static_cast<unsigned long long>(s));
    return text;
}

std::wstring DownloadLineText(const DownloadWords& words, const DownloadFigures& figures) {
    const std::wstring percent = std::to_wstring(std::clamp(figures.percent, 0, 100));
    // Without a byte count only the percentage can be told, in the shorter pattern.
    if (!figures.doneBytes) return FillFields(words.percentOnly, {{L"{percent}", percent}});
    const uint64_t done = *figures.doneBytes;
    // A total below what has arrived is no total.
    const bool totalKnown = figures.totalBytes.has_value() && figures.totalBytes.value_or(0) >= done;
    const uint64_t total = figures.totalBytes.value_or(0);
    const double speed = figures.bytesPerSecond.value_or(-1.0);
    const bool speedKnown = std::isfinite(speed) && speed >= 0.0;
    std::wstring left = words.unknown;
    // A zero speed would divide by zero, so the time left stays unknown then; 50,000,000 bytes
    // left at 1,000,000 bytes/s gives ceil(50) = 50 s, "0:50", while anything over 100 hours stays
    // unknown.
    if (totalKnown && speedKnown && speed > 0.0) {
        const double seconds = std::ceil(static_cast<double>(total - done) / speed);
        if (seconds <= kLongestTimeLeft) left = DurationText(static_cast<uint64_t>(seconds));
    }
    const std::wstring speedText =
        speedKnown ? SizeText(static_cast<uint64_t>(std::min(speed, 1.0e18))) + L"/s" : words.unknown;
    return FillFields(words.line, {{L"{percent}", percent},
                                   {L"{done}", SizeText(done)},
                                   {L"{total}", totalKnown ? SizeText(total) : words.unknown},
                                   {L"{speed}", speedText},
                                   {L"{left}", left}});
}

void DownloadMeter::Reset() {
    m_samples.clear();
    m_total.reset();
    m_lastShown.reset();
}

void DownloadMeter::Add(double share, std::optional<uint64_t> totalBytes, Clock::time_point now) {
    if (totalBytes) m_total = totalBytes;
    if (!m_total || !std::isfinite(share)) return;
    // The count comes from the share: 0.25 of a 4,000,000-byte total gives 1,000,000; a share
    // outside 0..1 is clamped, and nothing is recorded until some report has brought a total.
    const uint64_t bytes = static_cast<uint64_t>(std::clamp(share, 0.0, 1.0) * static_cast<double>(*m_total));
    // Time or bytes going back: what was measured says nothing about what follows.
    if (!m_samples.empty() && (now < m_samples.back().at || bytes < m_samples.back().bytes))
        m_samples.clear();
    m_samples.push_back({now, bytes});
    // Samples older than the window go, but one before the newest always stays.
    while (m_samples.size() > 2 && now - m_samples.front().at > kSpeedWindow) m_samples.pop_front();
}

DownloadFigures DownloadMeter::Figures(int percent) const {
    DownloadFigures figures;
    figures.percent = percent;
    figures.totalBytes = m_total;
    if (m_samples.empty()) return figures;
    figures.doneBytes = m_samples.back().bytes;
    // The speed is the bytes gained from the oldest to the newest sample over the time between
    // them: 2,000,000 bytes over 4 s gives 500,000 bytes/s; equal times leave it empty.
    if (m_samples.size() < 2) return figures;
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    const double seconds = std::chrono::duration<double>(last.at - first.at).count();
    if (seconds > 0.0) figures.bytesPerSecond = static_cast<double>(last.bytes - first.bytes) / seconds;
    return figures;
}

bool DownloadMeter::TakeDisplayTurn(Clock::time_point now) {
    // A clock seen going back (now before the last shown moment) always grants a turn, so the line
    // is not held back until the clock catches up.
    if (m_lastShown && now >= *m_lastShown && now - *m_lastShown < kDisplayPeriod) return false;
    m_lastShown = now;
    return true;
}
