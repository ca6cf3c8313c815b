#pragma once
// The one stall rule of every request of every downloader (the package's
// HEAD and GET requests, the two-part ranges, the system-style service's
// download and the signature's request):
//
// once a request is sent (its connection is open; until then the connection
// bound applies), it is abandoned as libcurl's timeout (result 28) as soon as
// the last `window` brought it fewer than `minimumBytes` bytes of its answer,
// headers and body counted together. A request that is done ends before that.
// Each request of a redirect chain is sent anew and starts a window of its own.
//
// libcurl's own low-speed limit is not used: it judges an average over its
// last few seconds, which cannot be stated as a rule of bytes and seconds.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>

typedef void CURL;
struct DownloadOptions;

namespace curl_common {

struct StallRule {
    std::chrono::milliseconds window{30000};
    std::int64_t minimumBytes = 1024;
};

// The rule with the window and the minimum that `options` give.
StallRule StallRuleOf(const DownloadOptions& options);

// Applies the rule to the requests of one easy handle, one perform at a time,
// on the thread that performs.
class StallWatch final {
public:
    StallWatch() = default;
    explicit StallWatch(StallRule rule) : m_rule(rule) {}

    // Before each perform of `handle`: installs the callback that opens the
    // window when a request is sent. A libcurl result, 0 when set.
    int Arm(CURL* handle);
    // From the handle's transfer-information callback: true when the request
    // breaks the rule and is to be abandoned (the callback then returns 1).
    bool Stalled();
    // The perform's result as the downloaders count it: 28 when this watch
    // ended the request.
    int Outcome(int result) const;

private:
    struct Sample {
        std::chrono::steady_clock::time_point at;
        std::int64_t received;  // bytes of the request's answers up to then
    };
    static int RequestSent(void* watch, char*, char*, int, int);
    // Headers and body of the current perform as libcurl counts them now.
    std::int64_t LibcurlCount() const;
    // Adds what arrived since the last look to m_received.
    void Observe();

    StallRule m_rule;
    CURL* m_handle = nullptr;
    bool m_sent = false;
    bool m_fired = false;
    std::int64_t m_received = 0;
    std::int64_t m_lastCount = 0;
    // From the latest sample with at most (received − minimumBytes), or from
    // the request's start, to now; never more than minimumBytes + 1 entries.
    std::deque<Sample> m_samples;
};

// Performs a request of a handle that needs no transfer-information callback
// of its own (the address lookups and the signature) under the rule; it is
// also aborted when *stop becomes true. libcurl's result, 28 for a stall.
int PerformWatched(CURL* handle, const StallRule& rule, const std::atomic<bool>* stop);

}  // namespace curl_common
