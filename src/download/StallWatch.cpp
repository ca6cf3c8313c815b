#include "download/StallWatch.h"

#include <curl/curl.h>

#include <algorithm>

#include "download/DownloadOptions.h"
#include "utils/Log.h"

namespace curl_common {

StallRule StallRuleOf(const DownloadOptions& options) {
    StallRule rule;
    rule.window = std::max<std::chrono::milliseconds>(std::chrono::milliseconds(1), options.stallBound);
    rule.minimumBytes = std::max<std::int64_t>(1, options.stallMinimumBytes);
    return rule;
}

int StallWatch::Arm(CURL* handle) {
    m_handle = handle;
    m_sent = false;
    m_fired = false;
    m_received = 0;
    m_lastCount = 0;
    m_samples.clear();
    int rc = curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &StallWatch::RequestSent);
    rc |= curl_easy_setopt(handle, CURLOPT_PREREQDATA, this);
    return rc;
}

std::int64_t StallWatch::LibcurlCount() const {
    long headers = 0;
    curl_off_t body = 0;
    if (curl_easy_getinfo(m_handle, CURLINFO_HEADER_SIZE, &headers) != CURLE_OK) headers = 0;
    if (curl_easy_getinfo(m_handle, CURLINFO_SIZE_DOWNLOAD_T, &body) != CURLE_OK) body = 0;
    return static_cast<std::int64_t>(std::max<long>(headers, 0)) + std::max<curl_off_t>(body, 0);
}

void StallWatch::Observe() {
    const std::int64_t count = LibcurlCount();
    if (count > m_lastCount) m_received += count - m_lastCount;
    // libcurl counts the body of each request of a redirect chain from zero.
    m_lastCount = count;
}

// libcurl calls this when a connection is open (or reused) and the request
// is about to be sent, once for every request of a redirect chain.
int StallWatch::RequestSent(void* watch, char*, char*, int, int) {
    auto* self = static_cast<StallWatch*>(watch);
    if (self->m_sent)
        self->Observe();
    else
        self->m_lastCount = self->LibcurlCount();
    self->m_samples.clear();
    self->m_samples.push_back({std::chrono::steady_clock::now(), self->m_received});
    self->m_sent = true;
    return CURL_PREREQFUNC_OK;
}

bool StallWatch::Stalled() {
    if (!m_sent) return false;
    if (m_fired) return true;
    Observe();
    const auto now = std::chrono::steady_clock::now();
    if (m_samples.back().received != m_received) m_samples.push_back({now, m_received});
    // The window holds at least minimumBytes exactly when the total rose above
    // (received − minimumBytes) within it: keep the last sample at or below
    // that mark in front, the one that rose above it second.
    const std::int64_t mark = m_received - m_rule.minimumBytes;
    while (m_samples.size() >= 2 && m_samples[1].received <= mark) m_samples.pop_front();
    // When no sample is at or below the mark, fewer bytes came since the
    // request was sent (the first sample) than the rule asks for.
    const auto rose = m_samples.front().received <= mark ? m_samples[1].at : m_samples.front().at;
    if (now - rose < m_rule.window) return false;
    m_fired = true;
    LEXIVAR_LOG(L"fewer than %lld bytes in the last %lld ms: the request is abandoned",
                static_cast<long long>(m_rule.minimumBytes), static_cast<long long>(m_rule.window.count()));
    return true;
}

int StallWatch::Outcome(int result) const {
    return m_fired && result == CURLE_ABORTED_BY_CALLBACK ? CURLE_OPERATION_TIMEDOUT : result;
}

namespace {

struct Watched {
    StallWatch watch;
    const std::atomic<bool>* stop;
};

int WatchedProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* watched = static_cast<Watched*>(data);
    if (watched->stop && watched->stop->load()) return 1;
    return watched->watch.Stalled() ? 1 : 0;
}

}  // namespace

int PerformWatched(CURL* handle, const StallRule& rule, const std::atomic<bool>* stop) {
    Watched watched{StallWatch(rule), stop};
    int rc = watched.watch.Arm(handle);
    rc |= curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    rc |= curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &WatchedProgress);
    rc |= curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &watched);
    const int result = rc == CURLE_OK ? watched.watch.Outcome(curl_easy_perform(handle)) : rc;
    // The handle outlives this frame (its answers are read afterwards); nothing
    // may call back into it.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, static_cast<curl_xferinfo_callback>(nullptr));
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, static_cast<void*>(nullptr));
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, static_cast<curl_prereq_callback>(nullptr));
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, static_cast<void*>(nullptr));
    return result;
}

}  // namespace curl_common
