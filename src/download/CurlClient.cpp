#include "download/CurlClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "download/BodyFile.h"
#include "download/CurlCommon.h"
#include "download/FailureReason.h"
#include "download/ResumeStore.h"
#include "platform/FileSystem.h"
#include "utils/Log.h"
#include "utils/Text.h"

namespace {

using namespace curl_common;

// libcurl's largest receive block: the fewer calls and writes per megabyte,
// the more of a core is left for the digest on a fast link.
constexpr long kReceiveBufferBytes = 512 * 1024;

bool IsGoodStatus(long code) { return code >= 200 && code <= 399; }

// The version of the file the last answer on `handle` describes: its ETag,
// or its Last-Modified date without a usable one; empty when it names none.
std::string ValidatorOf(CURL* handle) {
    for (const char* name : {"ETag", "Last-Modified"}) {
        curl_header* header = nullptr;
        if (handle && curl_easy_header(handle, name, 0, CURLH_HEADER, -1, &header) == CURLHE_OK && header &&
            header->value && resume_store::UsableValidator(header->value))
            return header->value;
    }
    return {};
}

}  // namespace

CurlClient::CurlClient(std::wstring url, std::wstring filePath, void* owner, ProgressSink progressSink)
    : m_url(std::move(url)), m_filePath(std::move(filePath)), m_owner(owner), m_progressSink(progressSink) {}

CurlClient::~CurlClient() {
    std::remove(Utils::ToNarrow(GetFilePath(true), 0).c_str());
    m_stopRequested.store(true);
}

int CurlClient::Start() {
    LEXIVAR_LOG(L"start download");
    m_streamed = {};
    m_answer = {};
    const std::string sidePath = Utils::ToNarrow(GetFilePath(true), 0);
    const std::string targetPath = Utils::ToNarrow(m_filePath, 0);
    m_package = {};
    m_ifRangeRefused = false;
    int result = Fetch(sidePath, targetPath);
    // The file on the server changed since its part was kept: that part is
    // gone, and what the server has now is asked for whole at once, its
    // length and version learnt anew.
    if (result == CURLE_RANGE_ERROR && m_ifRangeRefused) {
        LEXIVAR_LOG(L"the server's file changed; fetched whole");
        m_realUrl.clear();
        result = Fetch(sidePath, targetPath);
    }
    LEXIVAR_LOG(L"error:%d:%s", result, ErrorText(result).c_str());
    LEXIVAR_LOG(L"end download");
    return result;
}

int CurlClient::Fetch(const std::string& sidePath, const std::string& targetPath) {
    const int result = Resolve(NarrowUrl(m_url));
    if (result != 0) return result;
    return m_totalLength < kMinimumLength ? kLengthRefused : Transfer(sidePath, targetPath);
}

// Learns the final address and the length with one HEAD request; both are
// kept, so a repeated start after a failed transfer goes straight to the GET.
// One request per attempt: asking again at once could only repeat the answer,
// and the wait before the next attempt is the retry policy's to choose.
int CurlClient::Resolve(const std::string& narrowUrl) {
    m_resolutionStalled = false;
    if (m_realUrl.empty() || m_totalLength < kMinimumLength) {
        CURL* head = Head(narrowUrl);
        m_realUrl = GetRealUrl(head);
        m_totalLength = GetDownloadFileLength(head);
        m_validator = ValidatorOf(head);
        curl_easy_cleanup(head);
    }
    return m_resolutionStalled ? CURLE_OPERATION_TIMEDOUT : CURLE_OK;
}

int CurlClient::PerformResolution(CURL* handle) {
    // The destructor's stop cuts a slow resolution short.
    const int rc = PerformWatched(handle, m_stallRule, &m_stopRequested);
    if (rc == CURLE_OPERATION_TIMEDOUT) m_resolutionStalled = true;
    return rc;
}

// Passes the received piece on to the side file and the digests; a short count ends the transfer.
// A body that goes past the length the HEAD announced is not the package, and a
// server that streams without end would fill the disk: it ends the transfer.
size_t CurlClient::WriteToFile(char* data, size_t size, size_t count, void* client) {
    auto* self = static_cast<CurlClient*>(client);
    const auto bytes = static_cast<std::int64_t>(size * count);
    const std::int64_t already = std::max<std::int64_t>(self->m_resumeOffset, 0);
    if (already + self->m_written + bytes > static_cast<std::int64_t>(self->m_totalLength)) {
        self->m_tooLong = true;
        return 0;
    }
    if (!self->m_file->Write(data, size * count)) return 0;
    self->m_written += bytes;
    return size * count;
}

int CurlClient::Transfer(const std::string& stagingSidePath, const std::string& targetPath) {
    // The MD5 only for an address that names one, the SHA-256 only when the
    // signature is checked. They start with what an earlier attempt left, so
    // that a whole file never needs a second read.
    const bool md5 = !ExpectedMd5(m_realUrl).empty();
    std::optional<BackgroundDigests> digests;
    if (md5 || m_sha256Wanted) digests.emplace(md5, m_sha256Wanted);
    // A file the server names a version of is kept for a later run, under a
    // key that says what it is a prefix of; a part kept for anything else
    // (another address, length or version, or a damaged key) goes first.
    resume_store::Entry kept;
    const resume_store::Key key{m_realUrl, static_cast<std::int64_t>(m_totalLength), m_validator};
    if (!m_resumeFolder.empty() && !m_validator.empty()) {
        kept = resume_store::EntryFor(m_resumeFolder, m_url);
        if (resume_store::ReadKey(kept) != key) {
            resume_store::Forget(kept);
            if (!resume_store::WriteKey(kept, key)) kept = {};
        }
    }
    const std::string sidePath = kept.part.empty() ? stagingSidePath : kept.part;
    std::optional<BodyFile> file;
    file.emplace(sidePath, BodyFile::Mode::Resume, digests ? &*digests : nullptr);
    // A kept part that is no plain file of this user (a link, another
    // account's file) is not taken, and one as long as the whole or longer is
    // no prefix of it: both make way for a fresh file.
    if (!kept.part.empty() && (!*file || file->Size() < 0 || file->Size() >= key.length)) {
        LEXIVAR_LOG(L"the kept part is not resumed");
        file.reset();
        file.emplace(sidePath, BodyFile::Mode::Fresh, digests ? &*digests : nullptr);
    }
    if (!*file) return kSideFileError;
    // A 64-bit size: side files of packages beyond 2 GiB resume at the right
    // place. Size and earlier bytes come from the file just opened, whatever
    // its name means by now.
    m_resumeOffset = file->Size();
    if (digests && m_resumeOffset > 0)
        digests->UpdateFromFile(file->ContentPath(), static_cast<std::uint64_t>(m_resumeOffset));
    m_handle = curl_easy_init();
    if (!m_handle) return kNoHandle;
    curl_slist* headers = curl_slist_append(nullptr, "Connection: keep-alive");
    headers = curl_slist_append(headers, "Accept-Encoding: gzip, deflate");
    // The rest only of the very version the part is a prefix of; a server
    // whose file changed answers with the whole of the new one (200), which
    // libcurl reports as a range error.
    const bool ifRange = !kept.part.empty() && m_resumeOffset > 0;
    if (ifRange) headers = curl_slist_append(headers, ("If-Range: " + m_validator).c_str());
    curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(m_handle, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(m_handle, CURLOPT_TCP_KEEPIDLE, 10L);
    curl_easy_setopt(m_handle, CURLOPT_TCP_KEEPINTVL, 10L);
    curl_easy_setopt(m_handle, CURLOPT_TIMEOUT, 0L);
    int rc = curl_easy_setopt(m_handle, CURLOPT_URL, m_realUrl.c_str());
    rc |= FollowRedirects(m_handle);
    rc |= curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
    rc |= curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &CurlClient::WriteToFile);
    rc |= curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_handle, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    rc |= curl_easy_setopt(m_handle, CURLOPT_NOPROGRESS, 0L);
    rc |= curl_easy_setopt(m_handle, CURLOPT_XFERINFOFUNCTION, &CurlClient::ProgressCallback);
    rc |= curl_easy_setopt(m_handle, CURLOPT_XFERINFODATA, this);
    rc |= curl_easy_setopt(m_handle, CURLOPT_FAILONERROR, 1L);
    rc |= curl_easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    rc |= WatchAnswer(m_handle, m_answer);
    m_transferStall = StallWatch(m_stallRule);
    rc |= m_transferStall.Arm(m_handle);
    if (m_resumeOffset > 0)
        rc |= curl_easy_setopt(m_handle, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(m_resumeOffset));
    m_file = &*file;
    m_written = 0;
    m_tooLong = false;
    if (rc == CURLE_OK) rc = m_transferStall.Outcome(curl_easy_perform(m_handle));
    if (m_tooLong) rc = kTooLong;
    if (m_answer.status == 0) curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &m_answer.status);
    m_ifRangeRefused = ifRange && rc == CURLE_RANGE_ERROR && m_answer.status == 200;
    // A whole answer of another version than the HEAD named (it changed in
    // between): the bytes kept are of that one, and its key says so.
    if (!kept.part.empty() && m_answer.status == 200 && rc != CURLE_RANGE_ERROR) {
        const std::string served = ValidatorOf(m_handle);
        if (!served.empty() && served != m_validator) {
            m_validator = served;
            if (!resume_store::WriteKey(kept, {m_realUrl, key.length, served})) resume_store::Forget(kept);
        }
    }
    curl_easy_cleanup(m_handle);
    m_handle = nullptr;
    m_file = nullptr;
    curl_slist_free_all(headers);
    if (rc == CURLE_OK) rc = CheckCompleteSize(file->Size(), sidePath);
    if (rc == CURLE_OK) {
        // A complete file that cannot take the target's place is no success.
        m_package = file->Finish(targetPath);
        if (!m_package) rc = CURLE_WRITE_ERROR;
    } else if (!file->Close() && rc == CURLE_OK) {
        rc = CURLE_WRITE_ERROR;
    }
    BackgroundDigests::Result streamed = digests ? digests->Finish() : BackgroundDigests::Result();
    if (rc == CURLE_OK) m_streamed = std::move(streamed);
    // A server that cannot resume would fail every later attempt the same way;
    // starting the side file over lets the next attempt succeed.
    // Neither can bytes of a body that was longer than announced be trusted.
    if (rc == CURLE_RANGE_ERROR || rc == kTooLong) std::remove(sidePath.c_str());
    // Nothing is left to resume once the file is complete (it has become the
    // package) or its part was dropped.
    if (!kept.part.empty() && (rc == CURLE_OK || !Platform::PathExists(kept.part)))
        resume_store::Forget(kept);
    return rc;
}

// libcurl ends a transfer cleanly when the server closes a body whose length it
// never announced, or announced differently from the HEAD answer; such a file is
// not the package and must not replace the target.
int CurlClient::CheckCompleteSize(std::int64_t size, const std::string& sidePath) const {
    const auto expected = static_cast<std::int64_t>(m_totalLength);
    if (size == expected) return CURLE_OK;
    LEXIVAR_LOG(L"size %lld differs from length %lld", static_cast<long long>(size),
                static_cast<long long>(expected));
    if (size < expected) return CURLE_PARTIAL_FILE;  // the next attempt resumes
    std::remove(sidePath.c_str());
    return CURLE_WEIRD_SERVER_REPLY;
}

int CurlClient::ProgressCallback(void* client, std::int64_t dltotal, std::int64_t dlnow, std::int64_t,
                                 std::int64_t) {
    auto* self = static_cast<CurlClient*>(client);
    if (self->m_stopRequested.load() || self->m_transferStall.Stalled()) return 1;
    const std::int64_t now = self->m_now ? self->m_now() : static_cast<std::int64_t>(std::time(nullptr));
    // Within the same second as the last report: stay quiet.
    if (now < self->m_lastProgressTime + 1) return 0;
    self->m_lastProgressTime = now;
    curl_off_t speed = 0;
    if (self->m_handle) curl_easy_getinfo(self->m_handle, CURLINFO_SPEED_DOWNLOAD_T, &speed);
    double percent = 0.0;
    if (self->m_totalLength > kMinimumLength) {
        const auto already = static_cast<double>(std::max<std::int64_t>(self->m_resumeOffset, 0));
        percent = (static_cast<double>(dlnow) + already) / self->m_totalLength * 100.0;
    } else {
        if (dlnow <= 0 || dltotal <= 0) return 0;
        percent = static_cast<double>(dlnow) * 100.0 / static_cast<double>(dltotal);
    }
    if (percent == 0.0) return 0;
    if (self->m_progressSink) self->m_progressSink(self->m_owner, static_cast<double>(speed), 0.0, percent);
    if (dltotal != 0)
        LEXIVAR_LOG(L" %dM %dM   progress:%f%%  speed:%f \n", static_cast<int>(dlnow / 1048576),
                    static_cast<int>(dltotal / 1048576), static_cast<double>(static_cast<float>(percent)),
                    static_cast<double>(static_cast<float>(static_cast<double>(speed) / 1024)));
    return 0;
}

CURL* CurlClient::NewResolutionHandle(const std::string& url) const {
    CURL* handle = curl_easy_init();
    if (!handle) return nullptr;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DiscardBody);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    return handle;
}

CURL* CurlClient::Head(const std::string& url) {
    CURL* handle = NewResolutionHandle(url);
    if (!handle) return nullptr;
    FollowRedirects(handle);
    WatchAnswer(handle, m_answer);
    const int rc = PerformResolution(handle);
    if (rc != CURLE_OK) LEXIVAR_LOG(L"error:%d:%s", static_cast<int>(rc), ErrorText(rc).c_str());
    return handle;
}

std::string CurlClient::GetRealUrl(CURL* handle) {
    char* effective = nullptr;
    if (!handle || curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK || !effective)
        return {};
    return effective;
}

void CurlClient::ReportLengthFailure(long httpCode) const {
    if (m_failureReasonSink) m_failureReasonSink(download_report::LengthStatusReason(httpCode));
}

double CurlClient::GetDownloadFileLength(CURL* handle) {
    if (!handle) return -1.0;
    curl_off_t length = -1;
    CURLcode rc = curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    long code = 0;
    CURLcode codeResult = curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    LEXIVAR_LOG(L"error:%d:%s", static_cast<int>(rc), ErrorText(rc).c_str());
    if (codeResult == CURLE_OK && IsGoodStatus(code)) return static_cast<double>(length);
    ReportLengthFailure(code);
    return -1.0;
}

std::string CurlClient::GetRealUrl_Str(const std::string& url) {
    CURL* handle = NewResolutionHandle(url);
    if (!handle) return url;
    FollowRedirects(handle);
    std::string effective;
    const int rc = PerformResolution(handle);
    if (rc == CURLE_OK)
        effective = GetRealUrl(handle);
    else
        LEXIVAR_LOG(L"error:%d:%s", static_cast<int>(rc), ErrorText(rc).c_str());
    curl_easy_cleanup(handle);
    return effective.empty() ? url : effective;
}

double CurlClient::GetDownloadFileLength_Str(const std::string& url) {
    CURL* handle = NewResolutionHandle(url);
    if (!handle) return -1.0;
    curl_easy_setopt(handle, CURLOPT_HEADER, 1L);
    PerformResolution(handle);
    curl_off_t length = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    long code = 0;
    CURLcode codeResult = curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    if (codeResult != CURLE_OK || !IsGoodStatus(code)) ReportLengthFailure(code);
    LEXIVAR_LOG(L"error:%d:%s", static_cast<int>(codeResult), ErrorText(codeResult).c_str());
    curl_easy_cleanup(handle);
    return static_cast<double>(length);
}
