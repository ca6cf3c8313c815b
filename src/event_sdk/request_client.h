#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

namespace event_sdk {

struct SdkResponse {
    long status = -1;  // -1: the transfer itself failed; body holds its error text
    std::string body;
    std::map<std::string, std::string> headers;
};

// One POST of one batch. The statistics endpoint is reached over whatever
// network the user has, so the request is bounded to 3 seconds (or less, when
// the caller has less time left) and never follows a redirect. Records carry
// the installation's ids: over TLS the peer and its host name are verified, and
// a peer that fails the check gets nothing.
class SdkRequestClient final {
public:
    explicit SdkRequestClient(std::string baseUrl = {}) : m_baseUrl(std::move(baseUrl)) {}

    SdkResponse Post(std::string_view url, std::string_view body, std::string_view cookie,
                     std::chrono::milliseconds timeout = kTimeout) const;

    static constexpr std::chrono::milliseconds kTimeout{3000};
    // The most of an answer's body and of its header lines that is kept; an
    // answer longer than that is cut off and the send counts as failed.
    static constexpr size_t kMaxBodyBytes = 64 * 1024;
    static constexpr size_t kMaxHeaderBytes = 64 * 1024;
    static constexpr const char* kUserAgent = "ZrEvents CPP SDK 0.9";

private:
    std::string m_baseUrl;
};

// The certificates the upload trusts: the system's store (the default, an
// empty path), or a bundle file of the caller's own, which tests use to trust
// the certificate authority they made.
void SetTrustedCertificates(std::string bundlePath);

// "Name: value" → {"Name", "value"}, both trimmed; a line without a colon is
// kept with the value "present". Blank lines (the header block's end) are skipped.
void AddHeaderLine(std::map<std::string, std::string>& headers, std::string_view line);

}  // namespace event_sdk
