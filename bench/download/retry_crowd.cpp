// A crowd of installers against one package server that is away for the
// first ten minutes: what the server sees of their retries, under the fixed
// pause the single-stream downloader used to take and under the retry policy
// it takes now.
//
// Every client runs the single-stream downloader's own loop
// (retry_budget::RetrySingleStream, 12 points, 2 per failed attempt) and,
// between attempts, asks the schedule the downloader asks (RetrySchedule(),
// then Schedule::Next() with the attempt's answer). Only the pause itself is
// virtual: the client's clock moves on by the wait instead of a thread
// sleeping. Clients do not meet, so each one is run to its end in turn and
// its requests are added to the server's timeline.
//
// The model:
// - 100,000 clients start at uniformly random moments of minutes 0 to 20.
//   The server refuses every connection before minute 10 and serves every
//   request from then on; it has no capacity limit, so the figures are what
//   it would have to take.
// - A failed request takes 50 ms. A failed attempt of the old rule asks three
//   HEAD requests (the old address lookup asked again twice when the first
//   failed) and pauses 0.5 s; one of the new rule asks one HEAD and waits
//   what the policy says.
// - A served attempt costs three requests (HEAD, GET, .sig), counted when it
//   starts.
// - A user whose download fails (the network box) clicks Retry once, after
//   5 to 30 s (uniform); a run that fails again makes them close the
//   installer, and they count as given up. The last two columns leave the
//   box alone instead.
//
// Everything is drawn from generators with fixed seeds, so each run prints
// the same table. Nothing is written but standard output.
//
//   download_retry_crowd

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "download/DownloadOptions.h"
#include "download/RetryBudget.h"
#include "download/RetryPolicy.h"

namespace {

constexpr int kClients = 100000;
constexpr double kArrivalSpan = 1200.0;  // seconds over which clients start
constexpr double kOutageEnd = 600.0;     // the server refuses until then
constexpr double kFailedRequest = 0.05;  // a refused connection's round trip
constexpr int kServedRequests = 3;       // HEAD, GET and .sig
constexpr double kThinkMin = 5.0;        // before the user clicks Retry
constexpr double kThinkMax = 30.0;
constexpr int kRefused = 7;                // libcurl: could not connect
constexpr double kHorizon = 1800.0;        // every client has ended by then
constexpr double kOldPause = 0.5;          // the fixed pause of the old rule
constexpr int kOldRequestsPerAttempt = 3;  // HEAD, then two more lookups
constexpr std::uint64_t kArrivalSeed = 20261213;
constexpr std::uint64_t kJitterSeed = 364;
constexpr std::uint64_t kThinkSeed = 1004;

enum class Rule { Old, New };

struct Scenario {
    Rule rule;
    bool outage;
    bool click;
};

// Requests the server receives, per second.
class Timeline {
public:
    Timeline() : m_bins(static_cast<size_t>(kHorizon), 0) {}
    void Add(double at, int requests) {
        const auto bin = static_cast<size_t>(std::clamp(at, 0.0, kHorizon - 1.0));
        m_bins[bin] += static_cast<std::uint64_t>(requests);
    }
    // Mean and highest one-second count over [from, to).
    double Mean(int from, int to) const {
        std::uint64_t sum = 0;
        for (int s = from; s < to; ++s) sum += m_bins[static_cast<size_t>(s)];
        return static_cast<double>(sum) / (to - from);
    }
    double Peak(int from, int to) const {
        std::uint64_t peak = 0;
        for (int s = from; s < to; ++s) peak = std::max(peak, m_bins[static_cast<size_t>(s)]);
        return static_cast<double>(peak);
    }

private:
    std::vector<std::uint64_t> m_bins;
};

struct Result {
    Timeline timeline;
    double outageRequests = 0;  // sent before the end of the outage by clients that started in it
    int outageClients = 0;      // clients that started in the outage
    int servedOnClick = 0;      // clients the Retry click brought through
    int gaveUp = 0;             // clients never served
    double lastServed = 0;      // the last client that started in the outage, served at
};

// One download run of one client from `start`, as the single-stream
// downloader runs it: attempts on the retry budget, waits from the schedule.
// Returns the moment it was served, or nothing when it failed; `clock` ends
// at the moment the run reported its failure.
std::optional<double> RunDownload(const Scenario& scenario, const DownloadOptions& options, double start,
                                  double& clock, int& outageRequests, Timeline& timeline) {
    clock = start;
    std::optional<double> servedAt;
    retry_policy::Schedule schedule = RetrySchedule(options);
    const retry_policy::Answer refused{};  // no answer at all
    const auto request = [&](int count) {
        timeline.Add(clock, count);
        if (clock < kOutageEnd) outageRequests += count;
    };
    const auto attempt = [&]() -> int {
        if (!scenario.outage || clock >= kOutageEnd) {
            request(kServedRequests);
            servedAt = clock;
            return 0;
        }
        const int heads = scenario.rule == Rule::Old ? kOldRequestsPerAttempt : 1;
        for (int i = 0; i < heads; ++i) {
            request(1);
            clock += kFailedRequest;
        }
        return kRefused;
    };
    const auto beforeRetry = [&](int) {
        if (scenario.rule == Rule::Old) {
            clock += kOldPause;
            return true;
        }
        const std::optional<retry_policy::milliseconds> wait = schedule.Next(refused);
        if (!wait) return false;
        clock += static_cast<double>(wait->count()) / 1000.0;
        return true;
    };
    retry_budget::RetrySingleStream(attempt, beforeRetry);
    return servedAt;
}

Result Run(const Scenario& scenario, const std::vector<double>& arrivals) {
    std::mt19937_64 jitter(kJitterSeed);
    std::mt19937_64 think(kThinkSeed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> thinking(kThinkMin, kThinkMax);
    DownloadOptions options;
    options.random = [&] { return unit(jitter); };

    Result result;
    for (const double arrival : arrivals) {
        const bool inOutage = scenario.outage && arrival < kOutageEnd;
        int outageRequests = 0;
        double clock = arrival;
        std::optional<double> served =
            RunDownload(scenario, options, arrival, clock, outageRequests, result.timeline);
        if (!served && scenario.click) {
            served = RunDownload(scenario, options, clock + thinking(think), clock, outageRequests,
                                 result.timeline);
            if (served) ++result.servedOnClick;
        }
        if (!served) ++result.gaveUp;
        if (!inOutage) continue;
        ++result.outageClients;
        result.outageRequests += outageRequests;
        if (served) result.lastServed = std::max(result.lastServed, *served);
    }
    return result;
}

__attribute__((format(printf, 1, 2))) std::string Text(const char* format, ...) {
    char buffer[128];
    va_list values;
    va_start(values, format);
    std::vsnprintf(buffer, sizeof buffer, format, values);
    va_end(values);
    return buffer;
}

struct Column {
    const char* name;
    const Result& result;
};

void PrintTable(const Result& steady, const std::vector<Column>& columns) {
    const int recovery = static_cast<int>(kOutageEnd);
    const int span = static_cast<int>(kArrivalSpan);
    const double steadyRate = steady.timeline.Mean(0, span);
    std::printf("%d clients starting over %.0f min, the server away for the first %.0f min.\n", kClients,
                kArrivalSpan / 60, kOutageEnd / 60);
    std::printf(
        "Steady rate (the same clients without the outage): %.0f requests/s; its busiest second "
        "%.0f (%.2fx), from chance alone.\n\n",
        steadyRate, steady.timeline.Peak(0, span), steady.timeline.Peak(0, span) / steadyRate);

    const auto row = [&](const char* label, const auto& cell) {
        std::printf("| %s |", label);
        for (const Column& column : columns) std::printf(" %s |", cell(column.result).c_str());
        std::printf("\n");
    };
    std::printf("| |");
    for (const Column& column : columns) std::printf(" %s |", column.name);
    std::printf("\n|---|");
    for (size_t i = 0; i < columns.size(); ++i) std::printf("---|");
    std::printf("\n");
    row("requests per client during the outage (mean)",
        [&](const Result& r) { return Text("%.1f", r.outageRequests / r.outageClients); });
    row("requests/s during the outage", [&](const Result& r) {
        const double rate = r.timeline.Mean(0, recovery);
        return Text("%.0f (%.1fx)", rate, rate / steadyRate);
    });
    row("busiest second of the minute after recovery", [&](const Result& r) {
        const double peak = r.timeline.Peak(recovery, recovery + 60);
        return Text("%.0f/s (%.1fx)", peak, peak / steadyRate);
    });
    row("mean rate of that minute", [&](const Result& r) {
        const double mean = r.timeline.Mean(recovery, recovery + 60);
        return Text("%.0f/s (%.2fx)", mean, mean / steadyRate);
    });
    row("last client started in the outage served",
        [&](const Result& r) { return Text("%.0f s after recovery", r.lastServed - kOutageEnd); });
    row("served by the Retry click", [&](const Result& r) { return Text("%d", r.servedOnClick); });
    row("gave up (of clients started in the outage)",
        [&](const Result& r) { return Text("%d of %d", r.gaveUp, r.outageClients); });
}

}  // namespace

int main() {
    std::mt19937_64 generator(kArrivalSeed);
    std::uniform_real_distribution<double> when(0.0, kArrivalSpan);
    std::vector<double> arrivals(kClients);
    for (double& at : arrivals) at = when(generator);

    const Result steady = Run({Rule::New, false, true}, arrivals);
    const Result old = Run({Rule::Old, true, true}, arrivals);
    const Result now = Run({Rule::New, true, true}, arrivals);
    const Result oldAlone = Run({Rule::Old, true, false}, arrivals);
    const Result nowAlone = Run({Rule::New, true, false}, arrivals);
    PrintTable(
        steady,
        {{"old rule", old}, {"new rule", now}, {"old, no click", oldAlone}, {"new, no click", nowAlone}});
    return 0;
}
