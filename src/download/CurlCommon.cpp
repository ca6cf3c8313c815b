/*
 * Shared pieces for the libcurl downloaders. They set redirect rules on a handle, discard or
 * inspect response headers and bodies, turn wide addresses into the narrow form libcurl takes,
 * read the package's MD5 from the address, and give error text. CaptureAnswer and WatchAnswer work
 * as a pair: WatchAnswer clears the caller's Answer and points the header callback at it, so after
 * a transfer the Answer holds the last response's values.
 */
#include "download/CurlCommon.h"

#include <cctype>
#include <string_view>

#include "utils/Text.h"

namespace curl_common {

CURLcode FollowRedirects(CURL* handle) {
    const CURLcode rc = curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    // Stops at the first setopt that fails, so the redirect limit is only set once following is
    // on; the result is that first failure, or CURLE_OK.
    return rc != CURLE_OK ? rc : curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
}

// Claims every byte as taken, so libcurl never aborts the request with a write error over the
// dropped body.
size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

std::string NarrowUrl(const std::wstring& url) {
    const bool local = url.rfind(L"file:///", 0) == 0;
    return Utils::ToNarrow(url, local ? 0 : 65001);
}

std::string ExpectedMd5(const std::string& url) {
    std::string segment = Utils::UrlParentSegment(url);
    // Only the length is checked, not that the characters are hex digits: a 32-character segment
    // comes back as it is, and a 31-character one gives empty.
    return segment.size() == 32 ? segment : std::string();
}

std::wstring ErrorText(int result) {
    return Utils::ToWide(curl_easy_strerror(static_cast<CURLcode>(result)), 65001);
}

}  // namespace curl_common

namespace curl_common {

size_t CaptureAnswer(char* data, size_t size, size_t count, void* answer) {
    auto& kept = *static_cast<retry_policy::Answer*>(answer);
    const std::string_view line(data, size * count);
    // libcurl calls the header function once per header line, status lines included, and each
    // response of a redirect chain opens with one.
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response begins: what the one before it said no longer counts.
        kept = {};
        const size_t blank = line.find(' ');
        if (blank != std::string_view::npos) {
            long status = 0;
            // Digits are read after the first blank until a non-digit. The status < 1000 test caps
            // the value at four digits: "HTTP/1.1 404 Not Found" gives 404, and "12345" stops at
            // 1234.
            for (size_t i = blank + 1;
                 i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && status < 1000; ++i)
                status = status * 10 + (line[i] - '0');
            kept.status = status;
        }
        return line.size();
    }
    constexpr std::string_view kName = "retry-after:";
    // The name is compared case-insensitively. The kept value starts right after the colon, with
    // its leading blank and line end, and that 64-character bound includes them.
    if (line.size() >= kName.size()) {
        bool same = true;
        for (size_t i = 0; i < kName.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
        // Only a short value can be a number of seconds or a date.
        if (same && line.size() - kName.size() <= 64)
            kept.retryAfter = std::string(line.substr(kName.size()));
    }
    return line.size();
}

CURLcode WatchAnswer(CURL* handle, retry_policy::Answer& answer) {
    // The answer is cleared even when installing the callback then fails.
    answer = {};
    const CURLcode rc = curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CaptureAnswer);
    // The address of `answer` becomes the callback's data, so it must outlive every transfer made
    // on this handle.
    return rc != CURLE_OK ? rc : curl_easy_setopt(handle, CURLOPT_HEADERDATA, &answer);
}

}  // namespace curl_common
