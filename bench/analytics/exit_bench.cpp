// How long the installer takes to end after SIGTERM while its statistics
// endpoint stalls (it takes connections and never answers), against the same
// end with an endpoint that answers at once. Each round starts the real
// installer in a home of its own, clicks "立即安装" against a download server
// that never answers (so a download is under way and a click record is
// queued), sends SIGTERM and times the process until it has been reaped.
// Five rounds each; medians and their ratio. The stalled end has a limit of
// 3.5 s: the last sends get about 3 s before the rest is staged.
//
//   analytics_exit_bench     (needs a display: DISPLAY, e.g. under Xvfb)
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/collector_process.h"
#include "mainwnd/e2e_support.h"

using namespace mainwnd_e2e;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 5;
constexpr double kStalledLimitSeconds = 3.5;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " " + five;
}

// Seconds from SIGTERM until the installer was reaped; negative when a step failed.
double TimedEnd(const std::string& statsUrl, const std::string& home) {
    UseScratchHome(home.c_str());
    lexivar::test::SilentPort download(true);
    const pid_t setup =
        Start({kSetup, "-downloadurl=http://127.0.0.1:" + std::to_string(download.Port()) + "/software/364",
               "-statsurl=" + statsUrl});
    if (setup <= 0) return -1;
    ChildGuard guard{setup};
    const std::string window = WaitForMainWindow(setup);
    if (window.empty()) return -2;
    if (!StartHangingDownload(window, download)) return -3;

    const auto start = Clock::now();
    kill(setup, SIGTERM);
    int status = 0;
    if (waitpid(setup, &status, 0) != setup) return -4;
    guard.pid = -1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -5;
}

}  // namespace

int main() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "analytics_exit_bench needs a display (DISPLAY), e.g. a private Xvfb\n");
        return 2;
    }
    UsePrivateRuntimeDir("exit-bench-runtime");  // a lock of its own
    const fs::path scratch = ScratchDir("exit-bench");
    lexivar::test::CollectorProcess answering(scratch);
    lexivar::test::SilentPort stalled(true);
    const std::string stalledUrl =
        "http://127.0.0.1:" + std::to_string(stalled.Port()) + "/collect?project=pc";

    std::printf("load before: %s\n", LoadAverage().c_str());
    std::vector<double> stalledEnds, answeringEnds;
    for (int round = 0; round < kRounds; ++round) {
        const std::string tag = std::to_string(round);
        const double s = TimedEnd(stalledUrl, "exit-bench-stalled-" + tag);
        const double a = TimedEnd(answering.Url(), "exit-bench-answering-" + tag);
        if (s < 0 || a < 0) {
            std::fprintf(stderr, "round %d failed (%.0f, %.0f)\n", round, s, a);
            return 1;
        }
        std::printf("round %d: stalled %.3f s, answering %.3f s\n", round, s, a);
        stalledEnds.push_back(s);
        answeringEnds.push_back(a);
    }
    const double stalledMedian = Median(stalledEnds);
    const double answeringMedian = Median(answeringEnds);
    std::printf("load after: %s\n", LoadAverage().c_str());
    std::printf(
        "end after SIGTERM, median of %d: stalled endpoint %.3f s, answering endpoint %.3f s, ratio %.2f\n",
        kRounds, stalledMedian, answeringMedian, stalledMedian / answeringMedian);
    std::printf("stalled limit %.1f s -> %s\n", kStalledLimitSeconds,
                stalledMedian <= kStalledLimitSeconds ? "within" : "OVER");
    return stalledMedian <= kStalledLimitSeconds ? 0 : 1;
}
