#pragma once
// When a download tries again. Every downloader asks the same functions, and
// they take the attempt number, a random number and the current time as
// arguments, so that a bench can drive many clients on a virtual clock.
//
// Between attempts a download waits a random time between zero and a ceiling
// that doubles with every retry up to a cap ("full jitter"): clients that
// failed together do not come back together. A server that says how long to
// stay away (Retry-After, in seconds or as a date) is believed up to its own
// cap. Answers that no retry can change (400, 401, 403, 404, 410) end the
// download at once, and all waits of one download together stay within a
// total, after which it gives up as if its attempts were spent.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace retry_policy {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct Settings {
    milliseconds base{1000};            // ceiling of the first wait
    milliseconds cap{30000};            // no backoff wait is longer
    seconds retryAfterCap{120};         // the longest Retry-After believed
    milliseconds totalWait{5 * 60000};  // all waits of one download together
};

// What the server said in the last answer of a failed attempt.
struct Answer {
    long status = 0;         // HTTP status, 0 when no answer came
    std::string retryAfter;  // the Retry-After value as sent, empty when none
};

// min(cap, base · 2^retry), for retry 0, 1, 2, … (the first retry is 0).
milliseconds BackoffCeiling(int retry, const Settings& settings);

// Full jitter: `unit` in [0, 1) picks the wait in [0, ceiling).
milliseconds BackoffDelay(int retry, double unit, const Settings& settings);

// A Retry-After value: delta-seconds, or an HTTP date compared with `now`.
// A date in the past gives 0; anything beyond `cap` gives `cap`; a negative,
// fractional or otherwise malformed value gives nothing (it is ignored).
std::optional<seconds> ParseRetryAfter(std::string_view value, std::time_t now, seconds cap);

// Answers that say the package is not there for this client, whatever it does.
bool IsPermanent(long status);
// Answers that say the server is there but cannot serve now.
bool IsBusy(long status);

// The wait before the next attempt after `answer`: the server's Retry-After
// (up to its cap) plus up to one base of jitter, so that clients told the same
// date spread out; without one, the backoff delay of `retry`.
milliseconds NextDelay(int retry, const Answer& answer, double unit, std::time_t now,
                       const Settings& settings);

// The waits of one download: counts its retries and the time they took.
class Schedule final {
public:
    Schedule(Settings settings, std::function<double()> random, std::function<std::time_t()> now = {});

    // The wait before the next attempt, or nothing when the answer is
    // permanent or the wait would pass the total.
    std::optional<milliseconds> Next(const Answer& answer);
    // True when the last Next() followed the server's Retry-After.
    bool ServerAskedToWait() const { return m_serverAsked; }
    milliseconds Waited() const { return m_waited; }

private:
    Settings m_settings;
    std::function<double()> m_random;
    std::function<std::time_t()> m_now;
    int m_retries = 0;
    milliseconds m_waited{0};
    bool m_serverAsked = false;
};

// A uniform number in [0, 1) from a generator of this thread.
double UniformUnit();

}  // namespace retry_policy
