/*
 * Runs the single-stream download on a restartable worker. Each run retries CurlClient::Start
 * within a budget, waiting as the schedule and the server's last answer allow, then verifies the
 * package it got and hands it over before reporting success. Every status passes through Report,
 * which goes silent once the stop signal is raised.
 */
#include "download/CurlDownloader.h"

#include <algorithm>
#include <cstdio>

#include "download/CurlCommon.h"
#include "download/FailureReason.h"
#include "download/PackageSignature.h"
#include "download/PackageVerification.h"
#include "download/ProgressLength.h"
#include "download/RetryBudget.h"
#include "download/RetryWait.h"
#include "download/StallWatch.h"
#include "utils/Log.h"
#include "utils/Text.h"

// m_client is built from m_url and m_filePath, which are declared before it, so both are
// constructed by then; m_worker is declared last, after everything its function uses.
CCurlDownloader::CCurlDownloader(StatusCallback statusCallback, std::wstring url, std::wstring filePath,
                                 DownloadOptions options)
    : m_statusCallback(std::move(statusCallback)),
      m_filePath(std::move(filePath)),
      m_url(std::move(url)),
      m_client(m_url, m_filePath, this, &CCurlDownloader::ProgressRelay),
      m_options(std::move(options)),
      m_worker([this] { dlThreadFun(); }) {
    if (m_options.now) m_client.SetClock(m_options.now);
    m_client.SetStallRule(curl_common::StallRuleOf(m_options));
    m_client.SetSha256Wanted(package_signature::Required(m_options));
    m_client.SetResumeFolder(m_options.resumeFolder);
    m_client.SetFailureReasonSink(m_options.reportFailureReason);
    // Every downloader object begins its first run from zero, or from what a
    // run before it kept in the resume folder.
    std::remove(Utils::ToNarrow(m_client.GetFilePath(true), 0).c_str());
}

CCurlDownloader::~CCurlDownloader() {
    // Stop is raised first, so Report drops whatever the worker still sends. Then the running
    // transfer is aborted and the worker is kept from starting again before it is joined.
    m_stop.Raise();
    m_client.RequestStop();
    m_worker.StopRepeating();
    m_worker.Join();
}

void CCurlDownloader::Start() {
    // A worker that cannot start reports the failure on the calling thread, with value 1.
    if (!m_worker.Start()) Report(DL_CODE_FAIL, 1.0, L"");
}

void CCurlDownloader::ProgressRelay(void* owner, double speed, double, double percent) {
    auto* self = static_cast<CCurlDownloader*>(owner);
    // Only progress with a positive speed and at most 100 percent is passed on, scaled from
    // percent to a 0..1 fraction and sent with the text of the total length.
    if (speed > 0.0 && percent <= 100.0)
        self->Report(DL_CODE_PROGRESS, percent / 100.0,
                     progress_length::Text(self->m_client.TotalLength()).c_str());
}

void CCurlDownloader::Report(std::int32_t code, double value, const wchar_t* text) {
    if (!m_stop.Raised() && m_statusCallback) m_statusCallback(code, value, text);
}

void CCurlDownloader::dlThreadFun() {
    Report(DL_CODE_START, 1.0, L"");
    // Without a target there is nothing to download into; this run ends here.
    if (m_filePath.empty()) {
        Report(DL_CODE_FAIL, 1.0, L"");
        return;
    }
    // One schedule serves every retry of this run, so the waits it hands out follow on from one
    // attempt to the next.
    retry_policy::Schedule schedule = RetrySchedule(m_options);
    // After each failed Start, the failure code is logged and retry_wait::Before waits by the
    // schedule and the server's last status and Retry-After. It reports each wait, in seconds, as
    // DL_CODE_WAITING and stops early when stop is raised.
    const int result = retry_budget::RetrySingleStream(
        [this] { return m_client.Start(); },
        [this, &schedule](int failed) {
            LEXIVAR_LOG(L"CurlDownLoader Code=%d", failed);
            return retry_wait::Before(schedule, m_client.LastAnswer(), m_stop,
                                      [this](double seconds) { Report(DL_CODE_WAITING, seconds, L""); });
        });
    if (result != 0) {
        // The window tells how much room the package needs.
        if (download_report::IsWriteFailure(result))
            Report(DL_CODE_MESSAGE, std::max(m_client.TotalLength(), 0.0),
                   download_report::kWriteFailureMessage);
        // The failure value comes from the result together with the last answer
        // (retry_wait::FailureValue).
        Report(DL_CODE_FAIL, retry_wait::FailureValue(result, m_client.LastAnswer()), L"LibCurl");
        return;
    }
    // The digest check only runs once a Start has returned 0.
    CheckDigest();
}

void CCurlDownloader::CheckDigest() {
    const StatusCallback report = [this](std::int32_t code, double value, const wchar_t* text) {
        Report(code, value, text);
    };
    static constexpr package_verification::Wording kWording{L"curl", L"LibCurl", true, nullptr};
    // The open package is taken from the client here, so a later TakePackage gives nothing.
    std::shared_ptr<VerifiedPackage> package =
        package_verification::Verify({m_client.RealUrl(), m_client.TakePackage(), m_client.StreamedDigests()},
                                     m_options, m_stop, m_retried, report, kWording);
    if (!package) return;
    // The package is handed over before success is reported, so a callback reacting to
    // DL_CODE_SUCCESS can already take it.
    HandOver(std::move(package));
    Report(DL_CODE_SUCCESS, 0.0, L"LibCurl");
}
