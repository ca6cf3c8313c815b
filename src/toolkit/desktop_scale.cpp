/*
 * Turns desktop settings into a whole drawing scale. The sources are tried in order: the scale
 * variable, then the font dpi, then the display dpi. A source that cannot be read falls through to
 * the next one, and a readable one is clamped into kMinScale..kMaxScale.
 */
#include "toolkit/desktop_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace toolkit {
namespace {

constexpr int kMinScale = 1;
constexpr int kMaxScale = 4;

// Only spaces and tabs are stripped, so a value ending in a newline is not a number.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The whole text as one number, or nothing.
template <class T>
std::optional<T> Number(std::string_view text) {
    text = Trim(text);
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no leading '+', and the end check rejects trailing text, so "+2" and "2x"
    // both fail.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int FromDpi(double dpi) {
    if (!std::isfinite(dpi) || dpi <= 0) return kMinScale;
    // Rounds to the nearest multiple of 96: 144 dpi gives floor(1.5 + 0.5) = 2, and 120 dpi gives
    // floor(1.75) = 1.
    return static_cast<int>(std::clamp(std::floor(dpi / 96.0 + 0.5), double{kMinScale}, double{kMaxScale}));
}

}  // namespace

int ChooseDesktopScale(std::optional<std::string_view> gdkScale, std::optional<std::string_view> xftDpi,
                       std::optional<double> displayDpi) {
    // A readable but out-of-range scale is clamped rather than skipped: "0" gives 1 and "8" gives
    // 4.
    if (gdkScale)
        if (auto scale = Number<long long>(*gdkScale))
            return static_cast<int>(std::clamp<long long>(*scale, kMinScale, kMaxScale));
    if (xftDpi)
        if (auto dpi = Number<double>(*xftDpi); dpi && std::isfinite(*dpi)) return FromDpi(*dpi);
    if (displayDpi) return FromDpi(*displayDpi);
    return kMinScale;
}

}  // namespace toolkit
