// How long one installer report holds up the window thread while the
// statistics endpoint stalls: 10,000 task reports, each timed on its own.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "analytics/GlobalTracker.h"
#include "analytics/InstallerReports.h"
#include "analytics/TrackerOutput.h"
#include "event_sdk/output.h"
#include "support/stats_endpoint.h"
#include "support/temp_dir.h"

using namespace zerin::analytics;
using Clock = std::chrono::steady_clock;

int main() {
    // The temporary folder becomes XDG_DATA_HOME, so whatever the tracker keeps on disk during the
    // run lands there and not in the user's data folder.
    test::TempDir dir;
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    // Both error outputs get sinks that drop every message, so printing during the stalled sends
    // stays out of the timings.
    event_sdk::SetErrorOutput([](std::string_view) {});
    setTrackerDebugOutput([](std::string_view) {});

    test::StatsEndpoint endpoint;
    endpoint.setMode(test::StatsEndpoint::Mode::Stall);
    const std::string url = endpoint.url();
    setInstallerReportsEnabled(true);
    startTracker({L"Lexivar", L".downloader", L"1.7.9", L"lexivar-setup", L"2.0.1",
                  std::wstring(url.begin(), url.end())});

    // A flushing report puts a send in flight that the endpoint holds.
    reportTaskEvent(L"下载器启动", defaultAbGroup(), L"", 0);
    globalTracker()->trackCrash("stall");
    // Timing starts only after the endpoint has seen a request, so every timed call runs while
    // that send is held.
    endpoint.waitForRequests(1);

    constexpr int kCalls = 10000;
    std::vector<double> micros;
    // Reserving up front keeps vector growth out of the timed loop.
    micros.reserve(kCalls);
    for (int i = 0; i < kCalls; ++i) {
        const auto start = Clock::now();
        reportTaskEvent(L"大包下载完毕", defaultAbGroup(), L"", 12.5f);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    // The index is truncated: q = 0.99 gives 0.99 × 9999 = 9899.01, slot 9899; q = 0.5 gives slot
    // 4999.
    const auto at = [&](double q) { return micros[static_cast<size_t>(q * (kCalls - 1))]; };
    std::printf("report calls: %d while the endpoint stalls (requests seen: %zu)\n", kCalls,
                endpoint.requests());
    std::printf("p50 %.1f us, p99 %.1f us, max %.1f us; p99 limit 1000 us -> %s\n", at(0.5), at(0.99),
                micros.back(), at(0.99) < 1000.0 ? "within" : "OVER");

    // The endpoint goes back to accepting and lets the held request go before stopTracker, so
    // shutdown does not meet the stall.
    endpoint.setMode(test::StatsEndpoint::Mode::Accept);
    endpoint.release();
    stopTracker();
    // The exit code repeats the printed verdict: 0 when p99 is under 1000 µs, 1 otherwise.
    return at(0.99) < 1000.0 ? 0 : 1;
}
