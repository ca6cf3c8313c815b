#pragma once
// The system's "download this address to that file" service, in the shape the
// installer was written against: one blocking call, a bind-status callback that
// sees the progress and can abort, and HRESULT-style results. Here it runs on
// libcurl; the file appears at the target path only when the download is whole.

#include <cstdint>
#include <string>

#include "download/RetryPolicy.h"
#include "download/StallWatch.h"
#include "platform/StagedFile.h"

namespace url_download {

using HResult = std::int32_t;

inline constexpr HResult kOk = 0;
inline constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001);
inline constexpr HResult kAbort = static_cast<HResult>(0x80004004);
inline constexpr HResult kAccessDenied = static_cast<HResult>(0x80070005);
inline constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000E);
inline constexpr HResult kInvalidUrl = static_cast<HResult>(0x800C0002);
inline constexpr HResult kNoSession = static_cast<HResult>(0x800C0003);
inline constexpr HResult kCannotConnect = static_cast<HResult>(0x800C0004);
inline constexpr HResult kResourceNotFound = static_cast<HResult>(0x800C0005);
inline constexpr HResult kDownloadFailure = static_cast<HResult>(0x800C0008);
inline constexpr HResult kUnknownProtocol = static_cast<HResult>(0x800C000D);
inline constexpr HResult kRedirectFailed = static_cast<HResult>(0x800C0014);

// Status codes passed to OnProgress. kRedirecting comes once, after a download
// that was redirected, with the final address as its text.
inline constexpr std::uint32_t kRedirecting = 3;
inline constexpr std::uint32_t kBeginDownloadData = 4;
inline constexpr std::uint32_t kDownloadingData = 5;
inline constexpr std::uint32_t kEndDownloadData = 6;

struct BindInfo {
    std::uint32_t codePage = 0;
};

class IBindStatusCallback {
public:
    virtual ~IBindStatusCallback() = default;
    virtual HResult OnStartBinding(void* binding) = 0;
    // Sizes are 64-bit so that progress stays right beyond 4 GiB. Returning
    // anything but kOk aborts the download with kAbort. While no bytes arrive
    // it is still asked about once a second, with the same numbers, so that an
    // abort never waits for the server.
    virtual HResult OnProgress(std::uint64_t progress, std::uint64_t progressMax, std::uint32_t statusCode,
                               const wchar_t* statusText) = 0;
    virtual HResult OnStopBinding(HResult result, const wchar_t* error) = 0;
    virtual HResult GetBindInfo(std::uint32_t* flags, BindInfo* info) = 0;
};

inline bool Succeeded(HResult result) { return result >= 0; }

// What a download may receive when its response announces no length.
inline constexpr std::int64_t kUnannouncedLengthLimit = std::int64_t{4} << 30;

// Downloads `url` into `path`, calling `callback` (may be null) on this thread.
// A download that breaks the stall rule (StallWatch.h) fails, and so does a
// response without a length that goes past `unannouncedLimit` bytes. `answer`,
// when given, receives the final response's status and Retry-After. `package`,
// when given, receives the finished file, still open for reading: the bytes
// that were received, whatever is renamed over `path` later.
HResult URLDownloadToFile(const std::wstring& url, const std::wstring& path, IBindStatusCallback* callback,
                          const curl_common::StallRule& stallRule,
                          std::int64_t unannouncedLimit = kUnannouncedLengthLimit,
                          retry_policy::Answer* answer = nullptr, Platform::StagedFile* package = nullptr);

// The HRESULT for a libcurl result and the final HTTP status.
HResult FromCurlResult(int curlResult, long httpStatus);

}  // namespace url_download
