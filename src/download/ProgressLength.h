#pragma once
// A progress report (1002) carries the share done as its value and, in its
// text, the package's full length in bytes as decimal digits when the
// downloader knows it (empty otherwise). The window turns the two into the
// size downloaded, the speed and the time left.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace progress_length {

inline std::wstring Text(double totalBytes) {
    if (!std::isfinite(totalBytes) || totalBytes < 1.0 || totalBytes >= 9.0e18) return {};
    return std::to_wstring(static_cast<std::uint64_t>(totalBytes));
}

// The length a report's text names; nothing for an empty text or one that is
// not a plain decimal number that fits (the text comes from another thread's
// code, and a downloader of some other kind may send anything there).
inline std::optional<std::uint64_t> Read(const wchar_t* text) {
    if (!text || !*text) return std::nullopt;
    std::uint64_t value = 0;
    int digits = 0;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p < L'0' || *p > L'9' || ++digits > 18) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(*p - L'0');
    }
    if (value == 0) return std::nullopt;
    return value;
}

}  // namespace progress_length
