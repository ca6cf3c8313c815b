/*
 * Turns a failed answer into the wait before the next attempt: a Retry-After value when one
 * parses, otherwise a jittered share of a doubling ceiling. Schedule wraps this with a
 * per-download count of retries and a running total of waits. It refuses when the status is
 * permanent or when a wait would pass the total. Time and randomness come in as arguments or
 * injected functions, with the system clock and UniformUnit as fallbacks.
 */
#include "download/RetryPolicy.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <random>

namespace retry_policy {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

milliseconds BackoffCeiling(int retry, const Settings& settings) {
    // With a base of zero or less no ceiling is positive, so every backoff wait is 0.
    if (settings.base.count() <= 0) return milliseconds(0);
    milliseconds ceiling = settings.base;
    // Doubling stops at the cap, so no count of retries overflows.
    for (int i = 0; i < retry && ceiling < settings.cap; ++i) ceiling *= 2;
    // With base 1000 and cap 30000, retry 5 doubles up to 32000 and stops there; the min then
    // returns 30000.
    return std::min(ceiling, settings.cap);
}

milliseconds BackoffDelay(int retry, double unit, const Settings& settings) {
    const double clamped = std::clamp(unit, 0.0, 1.0);
    const auto ceiling = static_cast<double>(BackoffCeiling(retry, settings).count());
    // With the defaults, unit 0.5 at retry 2 gives 0.5 × 4000 = 2000 ms; truncation toward zero
    // keeps any unit below 1 under the ceiling.
    return milliseconds(static_cast<std::int64_t>(clamped * ceiling));
}

std::optional<seconds> ParseRetryAfter(std::string_view value, std::time_t now, seconds cap) {
    value = Trim(value);
    if (value.empty()) return std::nullopt;
    if (std::isdigit(static_cast<unsigned char>(value.front()))) {
        // delta-seconds: digits only; a long run of them is simply "very long".
        std::int64_t delay = 0;
        for (char c : value) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            // Clamping at every digit keeps delay no larger than the cap, so the running value
            // does not grow with the number of digits.
            delay = std::min<std::int64_t>(delay * 10 + (c - '0'), cap.count());
        }
        return seconds(std::min<std::int64_t>(delay, cap.count()));
    }
    // Every HTTP date form begins with the day's name; anything else (a sign,
    // a stray word) is not one, whatever a lenient date parser would make of it.
    if (!std::isalpha(static_cast<unsigned char>(value.front()))) return std::nullopt;
    const std::string text(value);
    const std::time_t at = curl_getdate(text.c_str(), nullptr);
    // curl_getdate gives -1 for text it cannot read as a date.
    if (at == -1) return std::nullopt;
    if (at <= now) return seconds(0);
    return seconds(std::min<std::int64_t>(static_cast<std::int64_t>(at - now), cap.count()));
}

bool IsPermanent(long status) {
    return status == 400 || status == 401 || status == 403 || status == 404 || status == 410;
}

bool IsBusy(long status) { return status == 429 || status == 503; }

milliseconds NextDelay(int retry, const Answer& answer, double unit, std::time_t now,
                       const Settings& settings) {
    if (const auto asked = ParseRetryAfter(answer.retryAfter, now, settings.retryAfterCap))
        return std::chrono::duration_cast<milliseconds>(*asked) + BackoffDelay(0, unit, settings);
    return BackoffDelay(retry, unit, settings);
}

Schedule::Schedule(Settings settings, std::function<double()> random, std::function<std::time_t()> now)
    : m_settings(settings), m_random(std::move(random)), m_now(std::move(now)) {}

std::optional<milliseconds> Schedule::Next(const Answer& answer) {
    // Reset first so that a refused Next never reports a server-requested wait.
    m_serverAsked = false;
    if (IsPermanent(answer.status)) return std::nullopt;
    const std::time_t now = m_now ? m_now() : std::time(nullptr);
    const double unit = m_random ? m_random() : UniformUnit();
    const milliseconds delay = NextDelay(m_retries, answer, unit, now, m_settings);
    // A refused wait is not counted: m_retries and m_waited keep their values.
    if (m_waited + delay > m_settings.totalWait) return std::nullopt;
    // Parsed again with the same arguments as in NextDelay, so this is true exactly when the delay
    // came from Retry-After.
    m_serverAsked = ParseRetryAfter(answer.retryAfter, now, m_settings.retryAfterCap).has_value();
    ++m_retries;
    m_waited += delay;
    return delay;
}

double UniformUnit() {
    // thread_local gives each thread its own generator, seeded once, so no lock is needed.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

}  // namespace retry_policy
