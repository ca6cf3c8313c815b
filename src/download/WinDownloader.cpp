/*
 * Runs one download on a worker thread. dlThreadFun calls URLDownloadToFile up to kAttempts times
 * while the bind callback turns the service's progress calls into status reports, and it waits
 * between attempts as the retry schedule says. A successful transfer passes its staged file to
 * CheckDigest, which verifies it, hands it over and only then reports success. Report carries
 * every status from the downloader itself and goes silent once m_stop is raised. The destructor
 * aborts the callback, raises the stop signal and joins the worker, in that order.
 */
#include "download/WinDownloader.h"

#include "download/CurlCommon.h"
#include "download/FailureReason.h"
#include "download/PackageVerification.h"
#include "download/ProgressLength.h"
#include "download/RetryWait.h"
#include "utils/Log.h"
#include "utils/Text.h"

using namespace url_download;

// Leaves the abort flag set, so any later OnProgress call answers kAbort.
CWinDownloader::CBindCallback::~CBindCallback() { m_abort.store(true); }

void CWinDownloader::CBindCallback::SetStatusCallback(StatusCallback statusCallback) {
    m_statusCallback = std::move(statusCallback);
}

// Clears the per-transfer state, so RedirectedUrl and LastLength describe only the transfer now
// starting and never carry over from an earlier attempt.
HResult CWinDownloader::CBindCallback::OnStartBinding(void* binding) {
    m_binding = binding;
    m_lastProgress = 0;
    m_lastLength = 0;
    m_redirectedUrl.clear();
    return kNotImplemented;
}

// Example: progress 512 of progressMax 2048 reports 0.25 together with the length text for 2048. A
// progressMax of 0 reports nothing.
HResult CWinDownloader::CBindCallback::OnProgress(std::uint64_t progress, std::uint64_t progressMax,
                                                  std::uint32_t statusCode, const wchar_t* statusText) {
    // Checked before anything else, so an aborted download stops even while it is being
    // redirected.
    if (m_abort.load()) return kAbort;
    if (statusCode == kRedirecting) {
        // A redirect carries the new address as its status text. A null text is stored as empty,
        // which also reads as "not redirected".
        m_redirectedUrl = statusText ? statusText : L"";
        return kOk;
    }
    // The service asks again while nothing arrives; that is no progress to show.
    if (progressMax == 0 || (statusCode == kDownloadingData && progress == m_lastProgress)) return kOk;
    m_lastProgress = progress;
    m_lastLength = progressMax;
    // This callback is a copy given by SetStatusCallback and is called directly, so progress does
    // not pass through the downloader's stop check.
    if (m_statusCallback)
        m_statusCallback(DL_CODE_PROGRESS, static_cast<double>(progress) / static_cast<double>(progressMax),
                         progress_length::Text(static_cast<double>(progressMax)).c_str());
    return kOk;
}

HResult CWinDownloader::CBindCallback::OnStopBinding(HResult, const wchar_t*) { return kNotImplemented; }

HResult CWinDownloader::CBindCallback::GetBindInfo(std::uint32_t*, BindInfo* info) {
    if (info) info->codePage = 65001;
    return kNotImplemented;
}

// m_worker is declared last, so every member its lambda touches is already built when it is
// constructed.
CWinDownloader::CWinDownloader(StatusCallback statusCallback, std::wstring url, std::wstring filePath,
                               DownloadOptions options)
    : m_statusCallback(std::move(statusCallback)),
      m_filePath(std::move(filePath)),
      m_url(std::move(url)),
      m_options(std::move(options)),
      m_worker([this] { dlThreadFun(); }) {
    m_bindCallback.SetStatusCallback(m_statusCallback);
}

// The abort comes first, so a transfer in flight stops at its next progress call. Raising m_stop
// then ends any retry wait and silences Report before the join.
CWinDownloader::~CWinDownloader() {
    m_bindCallback.Abort();
    m_stop.Raise();
    m_worker.StopRepeating();
    m_worker.Join();
}

void CWinDownloader::Start() {
    // When the worker cannot start, the failure is reported from the caller's thread.
    if (!m_worker.Start()) Report(DL_CODE_FAIL, 1.0, L"");
}

void CWinDownloader::Report(std::int32_t code, double value, const wchar_t* text) {
    if (!m_stop.Raised() && m_statusCallback) m_statusCallback(code, value, text);
}

std::wstring CWinDownloader::DownloadUrl(const std::wstring& url) {
    return url.rfind(L"file:///", 0) == 0 ? url : Utils::UrlEncode(url);
}

void CWinDownloader::dlThreadFun() {
    Report(DL_CODE_START, 1.0, L"");
    // Without a target path the run fails right after the start report, before any attempt.
    if (m_filePath.empty()) {
        Report(DL_CODE_FAIL, 1.0, L"");
        return;
    }
    const std::wstring url = DownloadUrl(m_url);
    HResult result = kOk;
    // Built once per run, so the schedule's state carries from one attempt to the next.
    retry_policy::Schedule schedule = RetrySchedule(m_options);
    retry_policy::Answer answer;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // A fresh staged file for each attempt, so a failed attempt's file is never verified.
        Platform::StagedFile package;
        result = URLDownloadToFile(url, m_filePath, &m_bindCallback, curl_common::StallRuleOf(m_options),
                                   m_options.unannouncedLengthLimit, &answer, &package);
        if (result == kOk) {
            // The digest is taken from the address after redirects, because that is the address
            // that names it.
            CheckDigest(m_bindCallback.RedirectedUrl().empty() ? url : m_bindCallback.RedirectedUrl(),
                        std::move(package));
            return;
        }
        LEXIVAR_LOG(L"URLDownloadToFile hr=0x%08X HTTP %ld", static_cast<unsigned int>(result),
                    answer.status);
        // A file that could not be written fails the same way on every attempt.
        if (attempt + 1 == kAttempts || download_report::IsWriteFailure(result)) break;
        // A false answer ends the retries. When it came from the stop signal, the run ends with no
        // failure report.
        if (!retry_wait::Before(schedule, answer, m_stop,
                                [this](double seconds) { Report(DL_CODE_WAITING, seconds, L""); })) {
            if (m_stop.Raised()) return;
            break;
        }
    }
    // A status that IsPermanent accepts is reported in place of the HResult.
    const double value = retry_policy::IsPermanent(answer.status) ? static_cast<double>(answer.status)
                                                                  : static_cast<double>(result);
    if (download_report::IsWriteFailure(value))
        Report(DL_CODE_MESSAGE, static_cast<double>(m_bindCallback.LastLength()),
               download_report::kWriteFailureMessage);
    Report(DL_CODE_FAIL, value, L"URLDownloadToFile");
}

// The service itself checks nothing; when the final address names the
// package's digest, the file must have it before anyone may run it, and with
// a publisher key its signature must verify. Both digests come from one read.
void CWinDownloader::CheckDigest(const std::wstring& finalUrl, Platform::StagedFile file) {
    // Verification reports through Report, so it too falls silent once m_stop is raised.
    const StatusCallback report = [this](std::int32_t code, double value, const wchar_t* text) {
        Report(code, value, text);
    };
    static constexpr package_verification::Wording kWording{L"URLDownloadToFile", L"URLDownloadToFile", false,
                                                            nullptr};
    std::shared_ptr<VerifiedPackage> package =
        package_verification::Verify({Utils::ToNarrow(finalUrl, Utils::kCodePageUtf8), std::move(file), {}},
                                     m_options, m_stop, m_retried, report, kWording);
    // A refused package ends the run here, with no success report.
    if (!package) return;
    // Handed over before success is reported, so the receiver already holds the package when the
    // success report arrives.
    HandOver(std::move(package));
    Report(DL_CODE_SUCCESS, 0.0, L"URLDownloadToFile");
}
