/*
 * Downloads one URL to a file with libcurl in a single blocking call. URLDownloadToFile writes
 * into a sibling file ending in ".download" and hands it to BodyFile::Finish for the target only
 * after a successful transfer. Perform drives one easy handle: WriteBlock enforces the length
 * limit, and Progress applies the stall watch and forwards progress, with the power to abort, to
 * the bind-status callback. FromCurlResult maps libcurl results and the final HTTP status to
 * HRESULT-style codes, and the last answer is handed back to the caller.
 */
#include "download/UrlDownloadService.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>

#include "download/BodyFile.h"
#include "download/CurlCommon.h"
#include "utils/Text.h"

namespace url_download {

namespace {

// State that WriteBlock and Progress share through libcurl's user pointers; it lives on Perform's
// stack for the whole curl_easy_perform. `reported` starts at -1 so that a first progress call
// with dlnow 0 counts as new.
struct Transfer {
    CURL* handle = nullptr;
    BodyFile* file = nullptr;
    IBindStatusCallback* callback = nullptr;
    std::int64_t reported = -1;
    std::int64_t total = 0;
    bool began = false;
    std::chrono::steady_clock::time_point lastCall{};
    curl_common::StallWatch stall;
    std::int64_t limit = kUnannouncedLengthLimit;
    std::int64_t written = 0;
};

// How often the callback is still asked while the byte count stands still.
constexpr std::chrono::seconds kAbortCheck{1};

// A response that announced its length cannot go past it (libcurl stops
// there); one without a length, a server streaming without end, is cut at the
// limit instead of filling the disk.
size_t WriteBlock(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const auto bytes = static_cast<std::int64_t>(size * count);
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    // A negative value means libcurl knows no length. With limit 100, written 90 and a block of
    // 20, 110 > 100 and 0 is returned, which libcurl turns into CURLE_WRITE_ERROR.
    const std::int64_t limit = announced >= 0 ? static_cast<std::int64_t>(announced) : transfer->limit;
    if (transfer->written + bytes > limit) return 0;
    if (!transfer->file->Write(data, size * count)) return 0;
    transfer->written += bytes;
    return size * count;
}

int Progress(void* data, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(data);
    // The stall check comes before the callback test, so a stalled transfer ends even with no
    // callback.
    if (transfer->stall.Stalled()) return 1;
    if (!transfer->callback) return 0;
    const auto now = std::chrono::steady_clock::now();
    if (dlnow == transfer->reported) {
        // Nothing new: the callback is still asked now and then whether to go on.
        if (now - transfer->lastCall < kAbortCheck) return 0;
        transfer->lastCall = now;
        const HResult answer = transfer->callback->OnProgress(
            static_cast<std::uint64_t>(std::max<std::int64_t>(transfer->reported, 0)),
            static_cast<std::uint64_t>(transfer->total), kDownloadingData, L"");
        return answer == kOk ? 0 : 1;
    }
    // The bodies of redirect answers are not the download's progress.
    long httpStatus = 0;
    curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &httpStatus);
    // `reported` stays unchanged here, so the final answer's first count still reaches the
    // callback as new.
    if (httpStatus >= 300 && httpStatus < 400) return 0;
    transfer->reported = dlnow;
    // A total of 0 stands for an unknown length.
    transfer->total = dltotal > 0 ? dltotal : 0;
    transfer->lastCall = now;
    // The first new count goes out as kBeginDownloadData, later ones as kDownloadingData.
    const std::uint32_t status = transfer->began ? kDownloadingData : kBeginDownloadData;
    transfer->began = true;
    const HResult answer = transfer->callback->OnProgress(
        static_cast<std::uint64_t>(dlnow), static_cast<std::uint64_t>(transfer->total), status, L"");
    return answer == kOk ? 0 : 1;
}

// The address the download came from in the end, when redirects led elsewhere.
std::wstring RedirectedUrl(CURL* handle, const std::string& requested) {
    char* effective = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK || !effective ||
        requested == effective)
        return {};
    return Utils::ToWide(effective, Utils::kCodePageUtf8);
}

HResult Perform(const std::string& url, BodyFile* file, IBindStatusCallback* callback,
                const curl_common::StallRule& stallRule, std::int64_t limit, retry_policy::Answer& answer) {
    CURL* handle = curl_easy_init();
    if (!handle) return kOutOfMemory;
    // Positional initializer: the values must follow the field order of Transfer.
    Transfer transfer{handle, file, callback, -1, 0, false, {}, curl_common::StallWatch(stallRule), limit, 0};
    curl_common::WatchAnswer(handle, answer);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_common::FollowRedirects(handle);
    // HTTP errors of 400 and above end as CURLE_HTTP_RETURNED_ERROR, which FromCurlResult splits
    // by status.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, curl_common::kConnectTimeoutSeconds);
    // A stalled server would otherwise hold the call for ever.
    transfer.stall.Arm(handle);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteBlock);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // A stall becomes CURLE_OPERATION_TIMEDOUT and so maps to kDownloadFailure, not kAbort.
    const int rc = transfer.stall.Outcome(curl_easy_perform(handle));
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // A status already set in `answer` is kept; libcurl's code fills it only while it is 0.
    if (answer.status == 0) answer.status = status;
    // Read before cleanup, because the effective URL string belongs to the handle.
    const std::wstring redirected = rc == CURLE_OK ? RedirectedUrl(handle, url) : std::wstring();
    curl_easy_cleanup(handle);
    // Both notifications come after cleanup: first the final address, then the end of data.
    if (callback && !redirected.empty()) callback->OnProgress(0, 0, kRedirecting, redirected.c_str());
    // kEndDownloadData is sent only when some count was reported, with that count as both progress
    // and maximum.
    if (rc == CURLE_OK && callback && transfer.reported >= 0)
        callback->OnProgress(static_cast<std::uint64_t>(transfer.reported),
                             static_cast<std::uint64_t>(transfer.reported), kEndDownloadData, L"");
    return FromCurlResult(rc, status);
}

}  // namespace

HResult FromCurlResult(int curlResult, long httpStatus) {
    switch (curlResult) {
        case CURLE_OK:
            return kOk;
        case CURLE_ABORTED_BY_CALLBACK:
            return kAbort;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return kUnknownProtocol;
        case CURLE_URL_MALFORMAT:
            return kInvalidUrl;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return kNoSession;
        case CURLE_COULDNT_CONNECT:
            return kCannotConnect;
        case CURLE_TOO_MANY_REDIRECTS:
            return kRedirectFailed;
        case CURLE_WRITE_ERROR:
            // This also covers WriteBlock's length cut and failed file writes.
            return kAccessDenied;
        case CURLE_FILE_COULDNT_READ_FILE:
            return kResourceNotFound;
        case CURLE_OUT_OF_MEMORY:
            return kOutOfMemory;
        case CURLE_HTTP_RETURNED_ERROR:
            // 404 and 410 become not-found; other HTTP errors stay a generic failure.
            return httpStatus == 404 || httpStatus == 410 ? kResourceNotFound : kDownloadFailure;
        default:
            return kDownloadFailure;
    }
}

HResult URLDownloadToFile(const std::wstring& url, const std::wstring& path, IBindStatusCallback* callback,
                          const curl_common::StallRule& stallRule, std::int64_t unannouncedLimit,
                          retry_policy::Answer* answer, Platform::StagedFile* package) {
    retry_policy::Answer kept;
    if (callback) {
        std::uint32_t flags = 0;
        BindInfo info;
        // The flags and info returned here are not used.
        callback->GetBindInfo(&flags, &info);
        callback->OnStartBinding(nullptr);
    }
    const std::string target = Utils::ToNarrow(path, 0);
    // The body goes to a sibling first, so a broken download never sits at the
    // target path looking like a finished one.
    const std::string pending = target + ".download";
    BodyFile file(pending, BodyFile::Mode::Fresh);
    // Kept when the pending file cannot be opened.
    HResult result = kAccessDenied;
    if (file) {
        result = Perform(curl_common::NarrowUrl(url), &file, callback, stallRule, unannouncedLimit, kept);
        if (result == kOk) {
            Platform::StagedFile finished = file.Finish(target);
            // Failing to finish the file counts as access denied as well.
            if (!finished) result = kAccessDenied;
            if (package) *package = std::move(finished);
        } else {
            file.Close();
        }
        // Any failure, including one while finishing, removes the pending sibling.
        if (result != kOk) std::remove(pending.c_str());
    }
    // Once a callback is given, it always gets OnStopBinding with the final result, even when the
    // file never opened.
    if (callback) callback->OnStopBinding(result, L"");
    // Copied on every path; the status stays 0 when no request was made.
    if (answer) *answer = kept;
    return result;
}

}  // namespace url_download
