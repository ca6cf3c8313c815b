/*
 * Downloads one package over libcurl in byte ranges. Each range has its own thread, handle and
 * part file (the target path, "_" and an index), and the parts are joined into the target at the
 * end. A run first learns the final address and length with a HEAD, unless an earlier run left
 * usable ones. It then builds one node per range, resuming from what each part file already holds,
 * and runs the nodes on threads. Finally it joins and verifies the parts, or reports a retry or a
 * failure. m_lock guards the progress state the part threads share.
 */
#include "download/MTCurlDownloader.h"

#include <curl/curl.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>

#include "download/BodyFile.h"
#include "download/CurlCommon.h"
#include "download/FailureReason.h"
#include "download/PackageSignature.h"
#include "download/PackageVerification.h"
#include "download/ProgressLength.h"
#include "download/RetryBudget.h"
#include "download/RetryWait.h"
#include "utils/Log.h"
#include "utils/Text.h"

namespace {

using namespace curl_common;

// A missing or unreadable file counts as 0 bytes, so a lost part looks empty.
std::int64_t ExistingSize(const std::string& path) {
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

// Appends the whole of `from` (a part file of ours) to `to` in large blocks.
bool AppendFile(BodyFile& to, const std::string& from) {
    Platform::StagedFile in = Platform::StagedFile::OpenForReading(from);
    if (!in) return false;
    // Reads in 1 MiB blocks: a read of 0 ends with success and a negative one with failure.
    std::vector<char> block(1 << 20);
    for (;;) {
        const std::int64_t n = in.Read(block.data(), block.size());
        if (n < 0) return false;
        if (n == 0) return true;
        // A failed write stops the append, and the caller then discards the whole join.
        if (!to.Write(block.data(), static_cast<size_t>(n))) return false;
    }
}

}  // namespace

// The part file is closed before the handle is freed; a node that never got a handle leaves it
// null.
CMTCurlDownloader::DownloadPartNode::~DownloadPartNode() {
    CloseFile();
    if (handle) curl_easy_cleanup(handle);
}

bool CMTCurlDownloader::DownloadPartNode::CloseFile() {
    // Returns true when there was no file or it closed cleanly. The file is released either way,
    // so a second call returns true.
    const bool written = !file || file->Close();
    file.reset();
    return written;
}

// The count is the length divided by kPartUnit, clamped to [1, kMaxParts]. Each part gets length /
// count bytes and the last one also takes the remainder, so the sizes add up to the length: 10
// bytes in 3 parts gives 3, 3, 4.
std::vector<std::int64_t> CMTCurlDownloader::PartSizes(std::int64_t totalLength) {
    const std::int64_t count = std::clamp<std::int64_t>(totalLength / kPartUnit, 1, kMaxParts);
    std::vector<std::int64_t> sizes(static_cast<size_t>(count), totalLength / count);
    sizes.back() += totalLength % count;
    return sizes;
}

// The package and any part files at the target are removed, so this object's first run starts from
// nothing.
CMTCurlDownloader::CMTCurlDownloader(StatusCallback statusCallback, std::wstring url, std::wstring filePath,
                                     DownloadOptions options)
    : m_statusCallback(std::move(statusCallback)),
      m_filePath(std::move(filePath)),
      m_url(std::move(url)),
      m_narrowPath(Utils::ToNarrow(m_filePath, 0)),
      m_options(std::move(options)),
      m_worker([this] { Start_Down(); }) {
    std::remove(m_narrowPath.c_str());
    DeletePartFiles();
}

CMTCurlDownloader::~CMTCurlDownloader() {
    // Raising stop first makes the parts' progress callbacks abort their transfers and silences
    // Report before the worker is joined.
    m_stop.Raise();
    m_worker.StopRepeating();
    m_worker.Join();
    // Parts of a run that was cut short are of no use to anybody.
    ReleaseNodes();
    DeletePartFiles();
}

void CMTCurlDownloader::Start() {
    // A worker that cannot start reports the failure on the calling thread, with value 1.
    if (!m_worker.Start()) Report(DL_CODE_FAIL, 1.0, L"");
}

void CMTCurlDownloader::Report(std::int32_t code, double value, const wchar_t* text) {
    if (!m_stop.Raised() && m_statusCallback) m_statusCallback(code, value, text);
}

// For a target "pkg.exe", part 0 is "pkg.exe_0", part 1 is "pkg.exe_1", and so on.
std::string CMTCurlDownloader::PartPath(int index) const {
    return m_narrowPath + "_" + std::to_string(index);
}

void CMTCurlDownloader::DeletePartFiles() const {
    // Every index below kMaxParts is removed, however many parts this run had, so leftovers of a
    // run with more parts go too.
    for (int i = 0; i < kMaxParts; ++i) std::remove(PartPath(i).c_str());
}

void CMTCurlDownloader::SetLastPercent(double percent) {
    std::lock_guard lock(m_lock);
    m_lastPercent = percent;
}

double CMTCurlDownloader::LastPercent() {
    std::lock_guard lock(m_lock);
    return m_lastPercent;
}

void CMTCurlDownloader::Start_Down() {
    Report(DL_CODE_START, 1.0, L"");
    LEXIVAR_LOG(L"start download");
    // The target is removed on every run, because the join gives the first part the target's name.
    std::remove(m_narrowPath.c_str());
    // Parts of a run that never showed progress are not worth resuming.
    if (LastPercent() == 0.0) DeletePartFiles();
    // The address lookup is retried like the ranges' requests, and what its
    // failures cost comes off the budget each range then goes on with.
    int budget = retry_budget::kBudget;
    retry_policy::Schedule schedule = RetrySchedule(m_options);
    // The lookup is repeated only when no earlier run left both an address and a length of at
    // least kMinimumLength; a later run reuses them.
    if (m_realUrl.empty() || m_totalLength < kMinimumLength) {
        const std::string url = NarrowUrl(m_url);
        // Without the transfer library no attempt could ever succeed.
        const int resolved = !m_options.curlUsable ? kNoUsableLength
                                                   : retry_budget::RetryPart(
                                                         [this, &url] { return getRealDownloadUrl(url); },
                                                         [this, &schedule](int failed) {
                                                             LEXIVAR_LOG(L"address lookup Code=%d", failed);
                                                             return WaitBeforeRetry(schedule, m_lookupAnswer);
                                                         },
                                                         budget);
        // A status that retry_policy judges permanent is reported with its failure value. Any
        // other lookup failure reports 0, the value that marks lookups that spent the budget.
        if (resolved != 0) {
            const bool refused = retry_policy::IsPermanent(m_lookupAnswer.status);
            Report(DL_CODE_FAIL, refused ? retry_wait::FailureValue(resolved, m_lookupAnswer) : 0.0,
                   L"LibCurl");
            return;
        }
    }
    // The order matters: the finish reads every node's status and part file, and RunParts returns
    // only after all part threads have been joined.
    BuildParts();
    RunParts(budget, schedule);
    waitForFinishThreadFun();
}

bool CMTCurlDownloader::WaitBeforeRetry(retry_policy::Schedule& schedule,
                                        const retry_policy::Answer& answer) {
    // The shared wait before a retry: it follows the schedule and the given answer, reports each
    // wait as DL_CODE_WAITING, and stops early on stop.
    return retry_wait::Before(schedule, answer, m_stop,
                              [this](double seconds) { Report(DL_CODE_WAITING, seconds, L""); });
}

int CMTCurlDownloader::getRealDownloadUrl(const std::string& url) {
    // The results are cleared first, so a failed lookup leaves no address or length from before,
    // and the next run resolves again.
    m_realUrl.clear();
    m_expectedMd5.clear();
    m_totalLength = 0;
    CURL* handle = curl_easy_init();
    if (!handle) return CURLE_OUT_OF_MEMORY;
    // The header list must outlive the request; it is freed only after the handle is cleaned up.
    curl_slist* headers = curl_slist_append(nullptr, "Connection: keep-alive");
    int rc = curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    // Any nonzero setopt result keeps the request from being performed, and the combined rc is
    // then returned as the error.
    rc |= curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    rc |= FollowRedirects(handle);
    // NOBODY makes this a HEAD request, so only the headers are fetched.
    rc |= curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    rc |= curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    rc |= curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DiscardBody);
    rc |= curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    rc |= WatchAnswer(handle, m_lookupAnswer);
    // PerformWatched runs the request under the options' stall rule and ends it when the stop flag
    // is set.
    if (rc == CURLE_OK) rc = PerformWatched(handle, StallRuleOf(m_options), m_stop.Flag());
    if (rc == CURLE_OK) {
        char* effective = nullptr;
        // The effective URL is the address after all redirects. When it is missing or empty,
        // m_realUrl stays empty and the lookup fails.
        if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective &&
            *effective) {
            m_realUrl = effective;
            LEXIVAR_LOG(L"Download File real url %s", Utils::ToWide(m_realUrl, 65001).c_str());
            m_expectedMd5 = ExpectedMd5(m_realUrl);
        }
        curl_off_t length = -1;
        long code = 0;
        // The length counts only from a 2xx or 3xx answer. An unknown length of -1 stays below
        // kMinimumLength and fails the lookup.
        if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code >= 200 &&
            code <= 399) {
            m_totalLength = length;
            LEXIVAR_LOG(L"Download File Length %lld", static_cast<long long>(m_totalLength));
        }
    }
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
    if (rc != CURLE_OK) {
        LEXIVAR_LOG(L"error:%d:%s", rc, ErrorText(rc).c_str());
        return rc;
    }
    // Success needs both a final address and a length of at least kMinimumLength; anything less is
    // kNoUsableLength.
    return !m_realUrl.empty() && m_totalLength >= kMinimumLength ? 0 : kNoUsableLength;
}

void CMTCurlDownloader::BuildParts() {
    std::int64_t base = 0;
    int index = 0;
    // `base` is the first byte offset of the part being built.
    for (std::int64_t size : PartSizes(m_totalLength)) {
        auto node = std::make_unique<DownloadPartNode>();
        node->partPath = PartPath(index);
        // The MD5 only for an address that names one, the SHA-256 only when
        // the signature is checked.
        const bool md5 = !m_expectedMd5.empty(), sha256 = package_signature::Required(m_options);
        // Only part 0 carries digests. The other parts are later appended through part 0's file,
        // so its digest object sees the package's bytes in order.
        if (index == 0 && (md5 || sha256)) node->digests = std::make_unique<BackgroundDigests>(md5, sha256);
        // What an earlier run left is resumed only from a part file of our own.
        node->file = std::make_unique<BodyFile>(node->partPath, BodyFile::Mode::Resume, node->digests.get());
        // `existing` is what the part file already holds, taken as 0 when the file did not open.
        const std::int64_t existing = *node->file ? std::max<std::int64_t>(node->file->Size(), 0) : 0;
        // Resumed bytes never pass through the write function, so they are fed to the digests from
        // the file itself.
        if (node->digests && existing > 0)
            node->digests->UpdateFromFile(node->file->ContentPath(), static_cast<std::uint64_t>(existing));
        // first..last is the part's inclusive range and next is its first missing byte. A part of
        // 100 bytes at base 200 with 30 kept has first 200, next 230, last 299.
        node->first = base;
        node->next = base + existing;
        node->last = base + size - 1;
        node->received.store(existing);
        node->handle = curl_easy_init();
        node->owner = this;
        node->stall = curl_common::StallWatch(StallRuleOf(m_options));
        node->realUrl = m_realUrl;
        // A part that is already whole gets status 0 and is not run. Otherwise -1 marks a part to
        // run, and -2 one that lacks a file or handle; RunParts skips it and the finish counts it
        // as an error.
        if (node->last < node->next) {
            node->status = 0;
            node->CloseFile();
        } else {
            if (!*node->file) node->file.reset();
            node->status = node->file && node->handle ? -1 : -2;
        }
        m_parts.push_back(std::move(node));
        base += size;
        ++index;
    }
}

void CMTCurlDownloader::RunParts(int budget, const retry_policy::Schedule& schedule) {
    std::vector<std::thread> threads;
    for (auto& node : m_parts) {
        // Only parts marked -1 are started.
        if (node->status != -1) continue;
        // Staggered starts keep the two connections from opening at the same instant.
        if (!threads.empty() && !m_stop.Pause(m_options.partStagger)) break;
        DownloadPartNode* part = node.get();
        try {
            // Each thread gets its own copy of the budget left after the lookup and of the
            // schedule, so the parts do not draw on each other's budget.
            threads.emplace_back(
                [this, part, budget, schedule] { downloadThreadFun(*part, budget, schedule); });
        } catch (const std::system_error&) {
            // No thread to spare: the part is fetched on this one, which costs
            // speed, not the download.
            downloadThreadFun(*part, budget, schedule);
        }
    }
    // Every thread is joined before the finish reads node status.
    for (std::thread& thread : threads) thread.join();
}

void CMTCurlDownloader::downloadThreadFun(DownloadPartNode& node, int budget,
                                          retry_policy::Schedule schedule) {
    // downloadExe stores its result in node.status, so the part's final status is the one from its
    // last attempt.
    retry_budget::RetryPart([this, &node] { return downloadExe(node); },
                            [this, &node, &schedule](int failed) {
                                LEXIVAR_LOG(L"CurlDownLoader Code=%d", failed);
                                return WaitBeforeRetry(schedule, node.answer);
                            },
                            budget);
    // The part file is closed whatever the outcome, so the finish can measure and reopen it.
    node.CloseFile();
}

int CMTCurlDownloader::downloadExe(DownloadPartNode& node) {
    // The range asks for the part from its first missing byte, so a retry resumes where the part
    // stopped: next 230 and last 299 give "230-299".
    const std::string range = std::to_string(node.next) + "-" + std::to_string(node.last);
    CURL* handle = node.handle;
    int rc = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    rc |= curl_easy_setopt(handle, CURLOPT_URL, node.realUrl.c_str());
    // No overall time limit is set; a stalled transfer is caught by the stall watch instead.
    rc |= curl_easy_setopt(handle, CURLOPT_TIMEOUT, 0L);
    rc |= FollowRedirects(handle);
    rc |= curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CMTCurlDownloader::WritePart);
    rc |= curl_easy_setopt(handle, CURLOPT_WRITEDATA, &node);
    rc |= curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    rc |= curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CMTCurlDownloader::SharedProgress);
    rc |= curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &node);
    // FAILONERROR turns an HTTP error status into a libcurl error, so no error page is written
    // into the part.
    rc |= curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    rc |= curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // TLS verification stays at libcurl's default (on): the package runs with the user's rights.
    rc |= node.stall.Arm(handle);
    rc |= curl_easy_setopt(handle, CURLOPT_RANGE, range.c_str());
    rc |= WatchAnswer(handle, node.answer);
    if (rc != CURLE_OK) return node.status = rc;
    // A streamPos of -1 makes WritePart read the response status on the first chunk of this
    // response.
    node.streamPos = -1;
    // Outcome turns the perform result into this part's result, a stall becoming a timeout.
    rc = node.stall.Outcome(curl_easy_perform(handle));
    // The write function cuts the response off itself once the part is whole,
    // for instance when the server sent more than the range.
    if (rc == CURLE_WRITE_ERROR && node.next > node.last) rc = CURLE_OK;
    // A response that ended early without an error still leaves the part short.
    if (rc == CURLE_OK && node.next <= node.last) rc = CURLE_PARTIAL_FILE;
    if (rc != CURLE_OK) LEXIVAR_LOG(L"error:%d:%s", rc, ErrorText(rc).c_str());
    // Reset clears this request's options, so the next attempt on the same handle sets them all
    // again.
    curl_easy_reset(handle);
    // Only a whole part is closed here, and a close that fails counts as a write error.
    if (rc == CURLE_OK && !node.CloseFile()) rc = CURLE_WRITE_ERROR;
    return node.status = rc;
}

size_t CMTCurlDownloader::WritePart(char* data, size_t size, size_t count, void* userdata) {
    auto* node = static_cast<DownloadPartNode*>(userdata);
    const size_t bytes = size * count;
    if (!node || !node->file) return 0;
    if (node->streamPos < 0) {
        long code = 0;
        curl_easy_getinfo(node->handle, CURLINFO_RESPONSE_CODE, &code);
        // A 206 answer's stream starts at the requested byte. Any other status means the server
        // sent the whole file from byte 0.
        node->streamPos = code == 206 ? node->next : 0;
    }
    // Bytes before the part's next one (a server that ignored the range) are skipped.
    const auto skip = static_cast<size_t>(
        std::clamp<std::int64_t>(node->next - node->streamPos, 0, static_cast<std::int64_t>(bytes)));
    node->streamPos += static_cast<std::int64_t>(skip);
    // A chunk that lies wholly before the part is accepted but not stored.
    if (skip == bytes) return bytes;
    // Returning less than the chunk makes libcurl stop with a write error, which downloadExe
    // counts as success once the part is whole.
    if (node->next > node->last) return skip;
    // `room` caps the write at what the part still lacks, so bytes past `last` are never stored.
    const auto room = static_cast<size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(bytes - skip), node->last - node->next + 1));
    // A failed write stores nothing and returns a short count, which aborts the transfer with a
    // write error.
    const size_t written = node->file->Write(data + skip, room) ? room : 0;
    node->next += static_cast<std::int64_t>(written);
    node->streamPos += static_cast<std::int64_t>(written);
    node->received.fetch_add(static_cast<std::int64_t>(written));
    return skip + written;
}

int CMTCurlDownloader::SharedProgress(void* part, std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
    auto* node = static_cast<DownloadPartNode*>(part);
    CMTCurlDownloader* downloader = node->owner;
    // Returning 1 makes libcurl abort this part's transfer, on stop or on a stall.
    if (downloader->m_stop.Raised() || node->stall.Stalled()) return 1;
    double report = -1.0;
    std::wstring length;
    {
        std::lock_guard lock(downloader->m_lock);
        const std::int64_t now = CalendarSeconds(downloader->m_options);
        // Progress is worked out at most once per calendar second for all parts together; the lock
        // keeps the parts' callbacks from overlapping.
        if (now == downloader->m_lastProgressTime) return 0;
        downloader->m_lastProgressTime = now;
        double sum = 0.0;
        // The percent is the sum, over all parts, of the bytes received (resumed ones included)
        // against the total length.
        if (downloader->m_totalLength >= kMinimumLength)
            for (const auto& each : downloader->m_parts)
                if (const std::int64_t received = each->received.load(); received > 0)
                    sum += static_cast<double>(received) * 100.0 /
                           static_cast<double>(downloader->m_totalLength);
        if (sum > 100.0) return 0;
        // The percent is reported only when it rose by at least one point since the last report,
        // and Report runs after the lock is released. m_lastPercent also tells the next run
        // whether its parts are worth resuming.
        if (sum - downloader->m_lastPercent >= 1.0) {
            downloader->m_lastPercent = sum;
            report = sum / 100.0;
            length = progress_length::Text(static_cast<double>(downloader->m_totalLength));
        }
    }
    if (report >= 0.0) downloader->Report(DL_CODE_PROGRESS, report, length.c_str());
    return 0;
}

void CMTCurlDownloader::waitForFinishThreadFun() {
    // `error` starts as the first failing part's status and is then replaced by the last part
    // found with a write failure.
    int error = 0;
    for (const auto& node : m_parts)
        if (node->status != 0) {
            error = node->status;
            break;
        }
    // A part that could not be written says more than the other's network trouble.
    for (const auto& node : m_parts)
        if (download_report::IsWriteFailure(node->status)) error = node->status;
    // A server that refused a range for good would refuse the whole-run retry too.
    for (const auto& node : m_parts)
        if (node->status != 0 && retry_policy::IsPermanent(node->answer.status)) {
            const long status = node->answer.status;
            ReleaseNodes();
            DeletePartFiles();
            SetLastPercent(0.0);
            Report(DL_CODE_FAIL, static_cast<double>(status), L"LibCurl");
            return;
        }
    if (error == 0)
        FinishComplete();
    else
        FinishFailed(error);
}

Platform::StagedFile CMTCurlDownloader::JoinParts(BackgroundDigests* digests) {
    // Every part file must hold exactly its range, or the joined file is not the package.
    for (const auto& node : m_parts)
        if (ExistingSize(node->partPath) != node->last - node->first + 1) return {};
    // Part 0 is reopened for appending with the digests, so the appended parts stream through them
    // after part 0's own bytes.
    BodyFile first(PartPath(0), BodyFile::Mode::Resume, digests);
    // Part 0 must end exactly where part 1 begins.
    if (!first || m_parts.empty() || first.Size() != m_parts.front()->last + 1) return {};
    bool ok = true;
    for (size_t i = 1; i < m_parts.size() && ok; ++i) {
        ok = AppendFile(first, m_parts[i]->partPath);
        LEXIVAR_LOG(L"partPath::%s", Utils::ToWide(m_parts[i]->partPath, 0).c_str());
    }
    if (!ok) return {};
    // The joined file becomes the package under its name, and stays open.
    return first.Finish(m_narrowPath);
}

void CMTCurlDownloader::FinishComplete() {
    // The percent is reset first, so the retry of a failed join removes the part files.
    SetLastPercent(0.0);
    BackgroundDigests* digests = m_parts.empty() ? nullptr : m_parts.front()->digests.get();
    Platform::StagedFile joined = JoinParts(digests);
    if (!joined) {
        // A half-joined first part cannot be resumed; the retry starts over.
        FinishFailed(CURLE_WRITE_ERROR);
        return;
    }
    // The part files are no longer needed once the join has moved part 0 to the target.
    DeletePartFiles();
    // The digests streamed while the parts were written and joined; what is
    // missing the check reads from the joined file.
    BackgroundDigests::Result streamed = digests ? digests->Finish() : BackgroundDigests::Result();
    ReleaseNodes();
    const StatusCallback report = [this](std::int32_t code, double value, const wchar_t* text) {
        Report(code, value, text);
    };
    static constexpr package_verification::Wording kWording{L"mtcurl", L"LibCurl", true,
                                                            L"CMTCurlDownloader::waitForFinishThreadFun"};
    std::shared_ptr<VerifiedPackage> package = package_verification::Verify(
        {m_realUrl, std::move(joined), std::move(streamed)}, m_options, m_stop, m_retried, report, kWording);
    // A null package ends the run here, with no success report from this code.
    if (!package) return;
    LEXIVAR_LOG(L"finish recv");
    // The package is handed over before success is reported, as CDownloader requires.
    HandOver(std::move(package));
    Report(DL_CODE_SUCCESS, 0.0, L"LibCurl");
}

void CMTCurlDownloader::FinishFailed(int error) {
    ReleaseNodes();
    // A disk that took no more takes no more on a second run either.
    const bool writeFailed = download_report::IsWriteFailure(error);
    // The first failure that is not a write failure reports DL_CODE_RETRY and sets m_retried. A
    // later failure, or any write failure, is final.
    if (!m_retried && !writeFailed) {
        // The retry resumes the parts, unless they never got anywhere.
        if (LastPercent() == 0.0) DeletePartFiles();
        m_retried = true;
        Report(DL_CODE_RETRY, static_cast<double>(error), L"LibCurl");
    } else {
        // Nothing resumes them after the final failure; they are not left behind.
        DeletePartFiles();
        SetLastPercent(0.0);
        // The length message goes out right before the failure, as the write-failure message of
        // FailureReason.h is defined.
        if (writeFailed)
            Report(DL_CODE_MESSAGE, static_cast<double>(std::max<std::int64_t>(m_totalLength, 0)),
                   download_report::kWriteFailureMessage);
        Report(DL_CODE_FAIL, static_cast<double>(error), L"LibCurl");
    }
}

// Destroying the nodes closes their files and frees their handles.
void CMTCurlDownloader::ReleaseNodes() { m_parts.clear(); }
