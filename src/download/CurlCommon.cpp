#include "download/CurlCommon.h"

#include "utils/Text.h"

namespace curl_common {

CURLcode FollowRedirects(CURL* handle) {
    const CURLcode rc = curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    return rc != CURLE_OK ? rc : curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
}

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

std::string NarrowUrl(const std::wstring& url) {
    const bool local = url.rfind(L"file:///", 0) == 0;
    return Utils::ToNarrow(url, local ? 0 : 65001);
}

std::string ExpectedMd5(const std::string& url) {
    std::string segment = Utils::UrlParentSegment(url);
    return segment.size() == 32 ? segment : std::string();
}

std::wstring ErrorText(int result) {
    return Utils::ToWide(curl_easy_strerror(static_cast<CURLcode>(result)), 65001);
}

}  // namespace curl_common
