#include "download/FailureReason.h"

#include <cmath>

#include <curl/curl.h>

#include "download/CurlClient.h"
#include "download/UrlDownloadService.h"

namespace download_report {

std::wstring LengthStatusReason(long httpCode) {
    std::wstring text = L"1.获取文件大小的状态码为=" + std::to_wstring(httpCode) + L"；";
    if (text.size() > 200) text.resize(200);
    return text;
}

namespace {

double Value(long long result) { return static_cast<double>(result); }

}  // namespace

bool IsWriteFailure(double result) {
    return result == Value(CURLE_WRITE_ERROR) || result == Value(CurlClient::kSideFileError) ||
           result == Value(url_download::kAccessDenied);
}

bool IsWriteFailureMessage(std::wstring_view text) { return text == kWriteFailureMessage; }

bool IsDigestMismatchMessage(std::wstring_view text) { return text.ends_with(L"文件md5校验失败"); }

FailureCause CauseOfFailure(double value) {
    if (IsWriteFailure(value)) return FailureCause::WriteFailed;
    if (value == Value(CURLE_COULDNT_RESOLVE_HOST) || value == Value(CURLE_COULDNT_RESOLVE_PROXY) ||
        value == Value(url_download::kNoSession))
        return FailureCause::NoNetwork;
    // 1 is also what a run reports that got no thread or no target file; 0
    // ends a two-part run whose address lookups spent the budget.
    if (!std::isfinite(value) || value == Value(CURLE_UNSUPPORTED_PROTOCOL)) return FailureCause::Unknown;
    return FailureCause::Server;
}

}  // namespace download_report
