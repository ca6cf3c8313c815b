#pragma once
// One resumable download of one URL into one file over libcurl's easy interface.
//
// The final address and the length come from HEAD requests; a resource whose
// length is unknown or below 1 MiB is refused. The body goes into a side file
// (the target path + ".part") opened for appending, a later call resumes from
// that file's size, and only a complete download replaces the target. With a
// resume folder and a server that names its file's version (ETag or
// Last-Modified), the side file is kept there instead, for a later run of the
// installer to resume (ResumeStore.h).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "download/BackgroundDigests.h"
#include "download/RetryPolicy.h"
#include "download/StallWatch.h"
#include "platform/StagedFile.h"

class BodyFile;

typedef void CURL;

class CurlClient final {
public:
    // (owner, speed in bytes per second, reserved 0.0, percent)
    using ProgressSink = void (*)(void* owner, double speed, double reserved, double percent);

    static constexpr int kSideFileError = -996;
    static constexpr int kNoHandle = -997;
    static constexpr int kLengthRefused = -998;
    // libcurl's result for a body that went past the announced length; the
    // side file then holds nothing of it.
    static constexpr int kTooLong = 63;
    static constexpr double kMinimumLength = 1048576.0;

    CurlClient(std::wstring url, std::wstring filePath, void* owner, ProgressSink progressSink = nullptr);
    ~CurlClient();
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

    // 0 when the file is complete at the target path; a libcurl result; or one of
    // the negative codes above. Runs on the calling thread.
    int Start();

    // Makes a running transfer abort (from any thread).
    void RequestStop() { m_stopRequested.store(true); }
    void SetClock(std::function<std::int64_t()> now) { m_now = std::move(now); }
    // The stall rule of all its requests (StallWatch.h).
    void SetStallRule(curl_common::StallRule rule) { m_stallRule = rule; }
    // Where partial files are kept across runs; empty: beside the target only.
    void SetResumeFolder(std::string folder) { m_resumeFolder = std::move(folder); }
    // Whether the package's SHA-256 is computed while it is received (for its signature).
    void SetSha256Wanted(bool wanted) { m_sha256Wanted = wanted; }
    // Told why the package's length could not be learned; empty: nobody is told.
    void SetFailureReasonSink(std::function<void(const std::wstring& reason)> sink) {
        m_failureReasonSink = std::move(sink);
    }

    // The side file beside the target; a kept partial lives in the resume folder.
    std::wstring GetFilePath(bool part) const { return part ? m_filePath + L".part" : m_filePath; }
    const std::string& RealUrl() const { return m_realUrl; }
    double TotalLength() const { return m_totalLength; }
    std::int64_t ResumeOffset() const { return m_resumeOffset; }
    // What the server answered to the last request of the last start (its
    // status and Retry-After), for the decision whether and when to retry.
    const retry_policy::Answer& LastAnswer() const { return m_answer; }
    // The digests of the file the last successful start completed, computed
    // while it was written: the MD5 when the address names one, the SHA-256
    // when it is wanted. What could not be computed is missing (then the file
    // has to be read).
    const BackgroundDigests::Result& StreamedDigests() const { return m_streamed; }
    // The file the last successful start completed, still open for reading:
    // the very bytes the streamed digests saw, at the target path or wherever
    // it has been renamed to since. Taken once.
    Platform::StagedFile TakePackage() { return std::move(m_package); }

    // The libcurl transfer-information callback: 1 aborts the transfer.
    static int ProgressCallback(void* client, std::int64_t dltotal, std::int64_t dlnow, std::int64_t ultotal,
                                std::int64_t ulnow);

    // Resolution requests; all URLs are narrow UTF-8.
    CURL* Head(const std::string& url);  // the caller releases the handle, also after a failure
    static std::string GetRealUrl(CURL* handle);
    double GetDownloadFileLength(CURL* handle);
    std::string GetRealUrl_Str(const std::string& url);
    double GetDownloadFileLength_Str(const std::string& url);

private:
    void ReportLengthFailure(long httpCode) const;
    static size_t WriteToFile(char* data, size_t size, size_t count, void* client);
    // 0, or libcurl's timeout result when a resolution request stalled.
    int Resolve(const std::string& narrowUrl);
    int PerformResolution(CURL* handle);
    // Resolves (when the final address is not known yet) and transfers.
    int Fetch(const std::string& sidePath, const std::string& targetPath);
    int Transfer(const std::string& sidePath, const std::string& targetPath);
    // `size`: of the side file as written, -1 when it cannot be told.
    int CheckCompleteSize(std::int64_t size, const std::string& sidePath) const;
    CURL* NewResolutionHandle(const std::string& url) const;

    std::wstring m_url;
    std::wstring m_filePath;
    void* m_owner;
    CURL* m_handle = nullptr;
    ProgressSink m_progressSink;
    double m_totalLength = -1.0;
    std::int64_t m_resumeOffset = -1;
    std::int64_t m_lastProgressTime = 0;
    std::atomic<bool> m_stopRequested{false};
    std::string m_realUrl;
    std::string m_validator;  // of the resource at m_realUrl, as its HEAD named it; empty: none usable
    std::string m_resumeFolder;
    bool m_ifRangeRefused = false;  // the last transfer's If-Range was answered with the whole file
    std::function<std::int64_t()> m_now;
    curl_common::StallRule m_stallRule;
    curl_common::StallWatch m_transferStall;  // of the GET while it runs
    bool m_resolutionStalled = false;
    BodyFile* m_file = nullptr;  // the side file while a transfer runs
    bool m_sha256Wanted = false;
    std::function<void(const std::wstring&)> m_failureReasonSink;
    retry_policy::Answer m_answer;
    std::int64_t m_written = 0;  // bytes the current transfer wrote to the side file
    bool m_tooLong = false;      // the current transfer went past the announced length
    BackgroundDigests::Result m_streamed;
    Platform::StagedFile m_package;
};
