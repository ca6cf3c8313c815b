/*
 * Sends one batch as an HTTP POST through libcurl and collects the answer's status, body and
 * headers. Post creates a fresh easy handle for each call, verifies the TLS peer, bounds the time
 * and hands body and header chunks to two callbacks that share one Collected record. Either
 * callback stops the transfer by returning a count other than the one libcurl passed in, which
 * makes curl_easy_perform fail. The trusted bundle path is process-wide state, read under its own
 * mutex once per request.
 */
#include "event_sdk/request_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace event_sdk {
namespace {

// An all-blank input gives an empty view; otherwise the view runs from the first to the last
// non-blank byte, so "  X: a \r\n" becomes "X: a".
std::string_view Trim(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// What is kept of an answer. The endpoint is any server the settings name, and
// one that answers without end must not fill the memory in the seconds the
// request may take.
struct Collected {
    SdkResponse* response = nullptr;
    size_t headerBytes = 0;
    // Set when a limit stopped the transfer, so Post can tell a cut-off answer from other transfer
    // failures.
    bool cut = false;
};

// The check comes before the append, so the body never grows past kMaxBodyBytes. For example, with
// 65,000 bytes kept and a 1,000-byte chunk, 66,000 exceeds 65,536, so nothing is appended and
// libcurl aborts on the 0 return.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    auto* collected = static_cast<Collected*>(user);
    std::string& body = collected->response->body;
    if (body.size() + size * count > SdkRequestClient::kMaxBodyBytes) {
        collected->cut = true;
        return 0;
    }
    body.append(data, size * count);
    return size * count;
}

// Bytes are counted before the check, so the line that crosses the limit is not stored. The status
// line has no colon and is kept with the value "present".
size_t CollectHeader(char* data, size_t size, size_t count, void* user) {
    auto* collected = static_cast<Collected*>(user);
    collected->headerBytes += size * count;
    if (collected->headerBytes > SdkRequestClient::kMaxHeaderBytes) {
        collected->cut = true;
        return 0;
    }
    AddHeaderLine(collected->response->headers, std::string_view(data, size * count));
    return size * count;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Guards the bundle path, because SetTrustedCertificates may run on another thread than Post.
std::mutex g_trustMutex;
std::string g_trustedBundle;

std::string TrustedBundle() {
    std::lock_guard lock(g_trustMutex);
    return g_trustedBundle;
}

}  // namespace

void SetTrustedCertificates(std::string bundlePath) {
    std::lock_guard lock(g_trustMutex);
    g_trustedBundle = std::move(bundlePath);
}

// Only the first colon splits the line, so "X: a:b" gives "X" and "a:b". A repeated name keeps the
// value of its last line.
void AddHeaderLine(std::map<std::string, std::string>& headers, std::string_view line) {
    line = Trim(line);
    if (line.empty()) return;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        headers[std::string(line)] = "present";
        return;
    }
    headers[std::string(Trim(line.substr(0, colon)))] = std::string(Trim(line.substr(colon + 1)));
}

SdkResponse SdkRequestClient::Post(std::string_view url, std::string_view body, std::string_view cookie,
                                   std::chrono::milliseconds timeout) const {
    // CurlDeleter releases the handle on every return and on the throw.
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) throw std::runtime_error("Couldn't initialize curl handle");

    // The base URL is empty by default, so the given url is then used whole.
    const std::string address = m_baseUrl + std::string(url);
    const std::string bundle = TrustedBundle();
    SdkResponse response;
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    // The cookie header is added only when a cookie is set. The list is freed after the transfer
    // by its deleter.
    if (!cookie.empty())
        headers.reset(curl_slist_append(nullptr, ("Cookie: " + std::string(cookie)).c_str()));

    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS. The body view stays valid because perform runs inside this
    // call. The explicit size allows NUL bytes in the body.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!bundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, bundle.c_str());
    // At least one millisecond: libcurl reads 0 as "no limit".
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(timeout.count(), 1)));
    // Keeps libcurl from using signals for its time-outs, which matters when several threads post.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    Collected collected{&response};
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &collected);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &collected);

    const CURLcode code = curl_easy_perform(h);
    // The status stays -1 and the body holds either the cut-off note or libcurl's error text.
    if (code != CURLE_OK) {
        response.status = -1;
        response.body = collected.cut
                            ? "answer longer than " + std::to_string(kMaxBodyBytes) + " bytes, cut off"
                            : curl_easy_strerror(code);
        return response;
    }
    // Any HTTP status is returned as is; the caller decides which counts as delivered.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

}  // namespace event_sdk
