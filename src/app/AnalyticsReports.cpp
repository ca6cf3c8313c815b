#include "app/AnalyticsReports.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <utility>

#include "analytics/InstallerReports.h"
#include "analytics/UsageTrackerImpl.h"
#include "app/UsageConsent.h"
#include "toolkit/startup.h"
#include "utils/System.h"

namespace {

namespace za = zerin::analytics;

// The crash handler's watchdog ends the process after a few seconds; the
// report must be done before it.
constexpr std::chrono::milliseconds kCrashSendBound{2500};

// The transfer library fails before the tracker exists; the report is held
// and made as soon as the tracker is there.
std::atomic<bool> g_transferFailed{false};
// Between the tracker's start and stop.
std::atomic<bool> g_trackerRuns{false};

void ReportLengthFailure(const std::wstring& reason) {
    za::reportTaskEvent(L"下载失败原因", za::defaultAbGroup(), reason, 0);
}

za::FailureStatus StatusOf(const InstallerEventRecord& record) { return {record.value, record.text}; }

std::optional<std::pair<int, int>> ScreenSize() {
    const auto size = toolkit::PrimaryScreenSize();
    if (!size) return std::nullopt;
    return std::make_pair(size->cx, size->cy);
}

void StartAnalytics(const InstallerSettings& settings) {
    za::setInstallerReportsEnabled(true);
    // The screen is measured once, when the tracker starts, before the first window exists.
    za::startTracker({settings.ProductName, settings.DlAppNameSuffix, settings.Version, settings.ExeName,
                      settings.DlAppVersion, settings.StatsUrl, ScreenSize()});
    if (g_transferFailed.exchange(false))
        za::reportTaskEvent(L"libcurl初始化失败", za::defaultAbGroup(), L"", 0);
    g_trackerRuns = true;
}

void StopAnalytics() {
    g_trackerRuns = false;
    za::stopTracker();
    za::setInstallerReportsEnabled(false);
}

}  // namespace

void AttachAnalyticsReports(EntryHooks& hooks) {
    hooks.TransferFailureReport = [] { g_transferFailed = true; };
    hooks.UsageStatisticsDeclined = [] { return RememberedUsageStatistics() == false; };
    hooks.AnalyticsStart = StartAnalytics;
    hooks.AnalyticsStop = StopAnalytics;
    // Reports nothing unless analytics were started.
    hooks.CrashReport = [] { za::reportCrashAndWait(kCrashSendBound); };
}

MainWndReports WindowReports() {
    if (!g_trackerRuns) return {};
    MainWndReports reports;
    reports.reportTaskEvent = [](const std::wstring& name, const AbMap& ab, const std::wstring& reason,
                                 float elapsed) { za::reportTaskEvent(name, ab, reason, elapsed); };
    reports.reportClickEvent = [](const AbMap& ab, const std::wstring& name) {
        za::reportClickEvent(ab, name);
    };
    reports.reportInstallingView = [](const AbMap& ab) { za::reportInstallingView(ab); };
    reports.reportDownloadFailure = [](const InstallerEventRecord& record, const std::wstring& packagePath,
                                       const AbMap& ab) {
        za::reportDownloadFailure(StatusOf(record), packagePath, ab, za::systemDownloadProbes([] {
                                      return static_cast<int>(Utils::CheckNetwork());
                                  }));
    };
    reports.reportFailureReason = [](const InstallerEventRecord& record, bool isDownload, const AbMap& ab) {
        za::reportFailureReason(StatusOf(record), isDownload, ab);
    };
    reports.reportLengthFailure = ReportLengthFailure;
    return reports;
}

void UsageStatisticsChanged(bool on) {
    RememberUsageStatistics(on);
    // A yes counts from the next run: this one started without a tracker, or
    // has just discarded it with everything it held.
    if (on) return;
    g_trackerRuns = false;
    za::discardTracker();
}
