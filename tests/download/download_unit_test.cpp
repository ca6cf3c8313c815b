// Pure rules of the downloaders: budgets, part sizes, progress throttling,
// address encoding, result mapping, signature files, and restarting from the
// worker's own thread.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <random>
#include <system_error>
#include <vector>

#include "common/signing.h"
#include "common/test_files.h"
#include "download/BackgroundDigests.h"
#include "download/BodyFile.h"
#include "download/CurlClient.h"
#include "download/FailureReason.h"
#include "download/MTCurlDownloader.h"
#include "download/PackageSignature.h"
#include "download/PackageStatement.h"
#include "download/RestartableWorker.h"
#include "download/ResumeStore.h"
#include "download/RetryBudget.h"
#include "download/RetryPolicy.h"
#include "download/UrlDownloadService.h"
#include "download/WinDownloader.h"
#include "utils/Md5.h"
#include "utils/scoped_env.h"

namespace {

struct BudgetCase {
    std::vector<int> results;  // what the attempts return, in order
    int expectedResult;
    size_t expectedAttempts;
};

// Runs the scripted attempts; past the end of the script every attempt fails with its last entry.
std::pair<int, size_t> RunScript(const std::vector<int>& script, bool part) {
    size_t attempts = 0;
    auto attempt = [&] { return script[std::min(attempts++, script.size() - 1)]; };
    auto beforeRetry = [](int) { return true; };
    int result = part ? retry_budget::RetryPart(attempt, beforeRetry)
                      : retry_budget::RetrySingleStream(attempt, beforeRetry);
    return {result, attempts};
}

TEST(RetryBudgetTest, SingleStreamAttempts) {
    const std::vector<BudgetCase> cases = {
        {{7, 7, 7, 7, 7, 0}, 0, 6},                                // five failures, then success
        {{7, 7, 7, 7, 7, 7, 0}, 7, 6},                             // a sixth failure ends the run
        {{18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 0}, 0, 12},  // eleven partial, then success
        {{18}, 18, 12},                                            // twelve partial ones end it
        {{18, 7, 18, 7, 7, 7, 7}, 7, 7},                           // 1+2+1+2+2+2+2 = 12
        {{0}, 0, 1},
        {{7, 18, 23, 0}, 23, 3},  // a file that cannot be written ends the run at once
        {{-996, 0}, -996, 1},     // so does a side file that cannot be opened
    };
    for (const BudgetCase& c : cases) {
        auto [result, attempts] = RunScript(c.results, false);
        EXPECT_EQ(result, c.expectedResult);
        EXPECT_EQ(attempts, c.expectedAttempts);
    }
}

TEST(RetryBudgetTest, PartAttempts) {
    const std::vector<BudgetCase> cases = {
        {{22}, 22, 7},        {{18}, 18, 13}, {{22, 22, 22, 22, 22, 22, 0}, 0, 7},
        {{18, 22}, 22, 8},  // the drop costs 1, then six more ordinary failures
        {{22, 23, 0}, 23, 2},
    };
    for (const BudgetCase& c : cases) {
        auto [result, attempts] = RunScript(c.results, true);
        EXPECT_EQ(result, c.expectedResult);
        EXPECT_EQ(attempts, c.expectedAttempts);
    }
}

// The two-part downloader's address lookup and then each range draw on one
// budget: the lookup's two failures leave 8 points, so a range that keeps
// failing gets five attempts (seven failures in all, as for one range alone).
TEST(RetryBudgetTest, PartGoesOnWithWhatTheLookupLeft) {
    int budget = retry_budget::kBudget;
    const std::vector<int> lookup = {28, 22, 0};
    size_t lookups = 0;
    EXPECT_EQ(retry_budget::RetryPart([&] { return lookup[lookups++]; }, [](int) { return true; }, budget),
              0);
    EXPECT_EQ(lookups, 3u);
    EXPECT_EQ(budget, 8);
    size_t attempts = 0;
    EXPECT_EQ(retry_budget::RetryPart([&] { return ++attempts, 22; }, [](int) { return true; }, budget), 22);
    EXPECT_EQ(attempts, 5u);
    // A lookup that spends everything leaves a range one attempt and no retry.
    int spent = retry_budget::kBudget;
    EXPECT_EQ(retry_budget::RetryPart([] { return 7; }, [](int) { return true; }, spent), 7);
    EXPECT_LE(spent, 0);
}

TEST(RetryBudgetTest, TeardownStopsRetrying) {
    size_t attempts = 0;
    int result = retry_budget::RetrySingleStream([&] { return ++attempts, 7; }, [](int) { return false; });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(attempts, 1u);
}

using namespace std::chrono_literals;

TEST(RetryPolicyTest, CeilingDoublesUpToTheCap) {
    const retry_policy::Settings settings;  // 1 s doubling, capped at 30 s
    const std::vector<std::int64_t> expected = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (size_t retry = 0; retry < expected.size(); ++retry)
        EXPECT_EQ(retry_policy::BackoffCeiling(static_cast<int>(retry), settings).count(), expected[retry])
            << retry;
    EXPECT_EQ(retry_policy::BackoffCeiling(1 << 30, settings), settings.cap);
    EXPECT_EQ(retry_policy::BackoffDelay(3, 0.0, settings), 0ms);
    EXPECT_EQ(retry_policy::BackoffDelay(3, 0.5, settings), 4000ms);
}

// Many clients on a virtual clock: each retry's waits fill the whole range
// from zero to its ceiling (so the clients spread out), and the ceilings grow.
TEST(RetryPolicyTest, WaitsGrowWithFullJitter) {
    const retry_policy::Settings settings;
    std::mt19937_64 generator(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    constexpr int kClients = 2000;
    std::vector<double> previousMean;
    for (int retry = 0; retry < 7; ++retry) {
        const double ceiling = static_cast<double>(retry_policy::BackoffCeiling(retry, settings).count());
        double low = ceiling, high = 0.0, sum = 0.0;
        for (int client = 0; client < kClients; ++client) {
            const double wait = static_cast<double>(
                retry_policy::NextDelay(retry, {503, ""}, unit(generator), 0, settings).count());
            ASSERT_GE(wait, 0.0);
            ASSERT_LT(wait, ceiling);
            low = std::min(low, wait);
            high = std::max(high, wait);
            sum += wait;
        }
        const double mean = sum / kClients;
        SCOPED_TRACE(retry);
        EXPECT_LT(low, 0.02 * ceiling);
        EXPECT_GT(high, 0.98 * ceiling);
        EXPECT_NEAR(mean, ceiling / 2, 0.05 * ceiling);
        if (!previousMean.empty() && ceiling < static_cast<double>(settings.cap.count())) {
            EXPECT_GT(mean, 1.6 * previousMean.back());
        }
        previousMean.push_back(mean);
    }
}

TEST(RetryPolicyTest, RetryAfterValues) {
    // Sun, 06 Nov 1994 08:49:37 GMT
    const std::time_t now = 784111777;
    const std::chrono::seconds cap(120);
    struct Case {
        const char* value;
        std::optional<std::int64_t> seconds;
    };
    const Case cases[] = {
        {"3", 3},
        {" 3\r\n", 3},
        {"0", 0},
        {"120", 120},
        {"121", 120},
        {"99999999999999999999999999", 120},  // huge: capped, not wrapped
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {"3 s", std::nullopt},
        {"", std::nullopt},
        {"soon", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:47 GMT", 10},  // a date ten seconds ahead
        {"Sunday, 06-Nov-94 08:49:47 GMT", 10},
        {"Sun Nov  6 08:49:47 1994", 10},
        {"Sun, 06 Nov 1994 08:00:00 GMT", 0},  // in the past
        {"Fri, 01 Jan 2100 00:00:00 GMT", 120},
        {"Sun, 99 Foo 1994 99:99:99 GMT", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = retry_policy::ParseRetryAfter(c.value, now, cap);
        ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.value;
        if (parsed) {
            EXPECT_EQ(parsed->count(), *c.seconds) << c.value;
        }
    }
}

// The schedule of one download: a server's Retry-After is waited for (with
// up to one base of jitter on top), answers no retry changes end it at once,
// and so does a wait that would pass the total.
TEST(RetryPolicyTest, ScheduleOfOneDownload) {
    retry_policy::Settings settings;
    settings.totalWait = 10s;
    double unit = 0.5;
    retry_policy::Schedule schedule(
        settings, [&] { return unit; }, [] { return std::time_t{1000}; });
    EXPECT_EQ(schedule.Next({503, "3"}), std::optional(3500ms));
    EXPECT_TRUE(schedule.ServerAskedToWait());
    EXPECT_EQ(schedule.Next({500, ""}), std::optional(1000ms));  // the second retry: ceiling 2 s
    EXPECT_FALSE(schedule.ServerAskedToWait());
    EXPECT_EQ(schedule.Next({503, "-1"}), std::optional(2000ms));  // ignored: the backoff's wait
    for (long status : {400, 401, 403, 404, 410})
        EXPECT_EQ(schedule.Next({status, "1"}), std::nullopt) << status;
    unit = 0.0;
    EXPECT_EQ(schedule.Waited(), 6500ms);
    EXPECT_EQ(schedule.Next({503, "4"}), std::nullopt);  // 6.5 + 4 > 10
    EXPECT_EQ(schedule.Next({503, "3"}), std::optional(3000ms));
    EXPECT_EQ(schedule.Waited(), 9500ms);
}

TEST(PartSizesTest, SplitsAtTwentyMebibytes) {
    using Sizes = std::vector<std::int64_t>;
    EXPECT_EQ(CMTCurlDownloader::PartSizes(256), Sizes{256});
    EXPECT_EQ(CMTCurlDownloader::PartSizes(20971519), Sizes{20971519});
    EXPECT_EQ(CMTCurlDownloader::PartSizes(20971520), (Sizes{10485760, 10485760}));
    EXPECT_EQ(CMTCurlDownloader::PartSizes(20971521), (Sizes{10485760, 10485761}));
    // Beyond 2 GiB the positions must not wrap.
    EXPECT_EQ(CMTCurlDownloader::PartSizes(3221225473), (Sizes{1610612736, 1610612737}));
}

struct SinkCalls {
    std::vector<double> percents;
    static void Sink(void* owner, double, double, double percent) {
        static_cast<SinkCalls*>(owner)->percents.push_back(percent);
    }
};

TEST(CurlClientProgressTest, OneReportPerCalendarSecond) {
    SinkCalls calls;
    CurlClient client(L"http://127.0.0.1:1/x", L"/nonexistent/x", &calls, &SinkCalls::Sink);
    std::int64_t now = 1000;
    client.SetClock([&] { return now; });
    // Unknown total length: percent comes from libcurl's own counters.
    EXPECT_EQ(CurlClient::ProgressCallback(&client, 200, 50, 0, 0), 0);
    EXPECT_EQ(CurlClient::ProgressCallback(&client, 200, 60, 0, 0), 0);  // same second: nothing
    now = 1001;
    EXPECT_EQ(CurlClient::ProgressCallback(&client, 200, 0, 0, 0), 0);  // nothing received yet: no report
    now = 1002;
    EXPECT_EQ(CurlClient::ProgressCallback(&client, 200, 100, 0, 0), 0);
    EXPECT_EQ(calls.percents, (std::vector<double>{25.0, 50.0}));
    client.RequestStop();
    EXPECT_EQ(CurlClient::ProgressCallback(&client, 200, 100, 0, 0), 1);
}

// The final failure's value names its cause for the window, whichever
// downloader sent it (libcurl results, the system-style service's HRESULTs).
TEST(FailureReasonTest, CauseOfAFinalFailure) {
    using download_report::FailureCause;
    const std::pair<double, FailureCause> cases[] = {
        {23.0, FailureCause::WriteFailed},
        {-996.0, FailureCause::WriteFailed},
        {static_cast<double>(url_download::kAccessDenied), FailureCause::WriteFailed},
        {6.0, FailureCause::NoNetwork},
        {5.0, FailureCause::NoNetwork},
        {static_cast<double>(url_download::kNoSession), FailureCause::NoNetwork},
        {7.0, FailureCause::Server},
        {28.0, FailureCause::Server},
        {22.0, FailureCause::Server},
        {0.0, FailureCause::Server},  // the two-part lookups spent the budget
        {static_cast<double>(url_download::kCannotConnect), FailureCause::Server},
        {static_cast<double>(url_download::kDownloadFailure), FailureCause::Server},
        {1.0, FailureCause::Unknown},  // no thread, no target
        {std::nan(""), FailureCause::Unknown},
    };
    for (const auto& [value, cause] : cases)
        EXPECT_EQ(download_report::CauseOfFailure(value), cause) << value;
    EXPECT_TRUE(download_report::IsWriteFailureMessage(download_report::kWriteFailureMessage));
    for (const wchar_t* text :
         {L"curl文件md5校验失败", L"mtcurl文件md5校验失败", L"URLDownloadToFile文件md5校验失败"})
        EXPECT_TRUE(download_report::IsDigestMismatchMessage(text));
    EXPECT_FALSE(download_report::IsDigestMismatchMessage(L"curl获取url-md5失败"));
}

TEST(WinDownloaderTest, AddressEncoding) {
    EXPECT_EQ(CWinDownloader::DownloadUrl(L"file:///tmp/a b/é.exe"), L"file:///tmp/a b/é.exe");
    EXPECT_EQ(CWinDownloader::DownloadUrl(L"http://h/a b/é.exe?x=%41"), L"http://h/a+b/%C3%A9.exe?x=%41");
}

TEST(WinDownloaderTest, BindCallbackProgressAndAbort) {
    std::vector<double> values;
    std::vector<std::wstring> lengths;  // the package's length travels with each report
    CWinDownloader::CBindCallback callback;
    callback.SetStatusCallback([&](std::int32_t code, double value, const wchar_t* text) {
        EXPECT_EQ(code, DL_CODE_PROGRESS);
        values.push_back(value);
        lengths.push_back(text);
    });
    url_download::BindInfo info;
    callback.GetBindInfo(nullptr, &info);
    EXPECT_EQ(info.codePage, 65001u);
    EXPECT_EQ(callback.OnProgress(10, 0, url_download::kDownloadingData, L""), url_download::kOk);
    EXPECT_EQ(callback.OnProgress(1, 4, url_download::kDownloadingData, L""), url_download::kOk);
    // Past 4 GiB a 32-bit count would wrap.
    EXPECT_EQ(callback.OnProgress(6442450944ull, 8589934592ull, url_download::kDownloadingData, L""),
              url_download::kOk);
    callback.Abort();
    EXPECT_EQ(callback.OnProgress(2, 4, url_download::kDownloadingData, L""), url_download::kAbort);
    EXPECT_EQ(values, (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(lengths, (std::vector<std::wstring>{L"4", L"8589934592"}));
}

TEST(UrlDownloadServiceTest, CurlResultsMapToHresults) {
    using namespace url_download;
    EXPECT_EQ(FromCurlResult(0, 200), kOk);
    EXPECT_EQ(FromCurlResult(22, 404), kResourceNotFound);
    EXPECT_EQ(FromCurlResult(22, 500), kDownloadFailure);
    EXPECT_EQ(FromCurlResult(7, 0), kCannotConnect);
    EXPECT_EQ(FromCurlResult(42, 200), kAbort);
    EXPECT_EQ(FromCurlResult(47, 302), kRedirectFailed);
    EXPECT_FALSE(Succeeded(kDownloadFailure));
}

TEST(Md5StreamTest, PiecesAndFilePrefixGiveTheWholeDigest) {
    const std::string bytes = lexivar::test::MakeTestBytes(3000000);
    const auto path = lexivar::test::ScratchDir("md5-stream") / "data";
    lexivar::test::WriteFile(path, bytes.substr(0, 2000000));
    Utils::Md5Stream digest;
    EXPECT_TRUE(digest.UpdateFromFile(path.string(), 1500000));
    digest.Update(bytes.data() + 1500000, 1000000);
    digest.Update(bytes.data() + 2500000, 500000);
    EXPECT_EQ(digest.Finish(), lexivar::test::Md5Hex(bytes));
    EXPECT_EQ(digest.Finish(), "");  // spent

    Utils::Md5Stream tooShort;
    EXPECT_FALSE(tooShort.UpdateFromFile(path.string(), 2000001));
    EXPECT_EQ(tooShort.Finish(), "");
}

// More blocks than the hashing threads may hold, in pieces that straddle them;
// each digest on its own or both from the same blocks.
TEST(BackgroundDigestsTest, MatchTheDigestsOfTheWhole) {
    const std::string bytes = lexivar::test::MakeTestBytes(19 * 1048576 + 12345);
    const auto dir = lexivar::test::ScratchDir("background-digests");
    lexivar::test::WriteFile(dir / "prefix", bytes.substr(0, 777777));
    lexivar::test::WriteFile(dir / "whole", bytes);
    const std::string md5 = lexivar::test::Md5Hex(bytes);
    const std::string sha256 = lexivar::test::Sha256Hex(bytes);
    auto hex = [](const std::optional<Platform::Sha256Digest>& digest) {
        return digest ? lexivar::test::ToHex(digest->data(), digest->size()) : std::string("<none>");
    };
    for (auto [wantMd5, wantSha256] : {std::pair{true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(std::to_string(wantMd5) + std::to_string(wantSha256));
        BackgroundDigests digests(wantMd5, wantSha256);
        ASSERT_TRUE(digests.UpdateFromFile((dir / "prefix").string(), 777777));
        for (size_t at = 777777; at < bytes.size(); at += 65537)
            digests.Update(bytes.data() + at, std::min<size_t>(65537, bytes.size() - at));
        const BackgroundDigests::Result result = digests.Finish();
        EXPECT_EQ(result.md5, wantMd5 ? md5 : "");
        EXPECT_EQ(hex(result.sha256), wantSha256 ? sha256 : "<none>");
        const BackgroundDigests::Result ofFile =
            BackgroundDigests::OfFile((dir / "whole").string(), wantMd5, wantSha256);
        EXPECT_EQ(ofFile.md5, result.md5);
        EXPECT_EQ(hex(ofFile.sha256), hex(result.sha256));
    }
    // A prefix the file does not hold, or no file: no digest at all.
    BackgroundDigests short_(true, true);
    EXPECT_FALSE(short_.UpdateFromFile((dir / "prefix").string(), 777778));
    const BackgroundDigests::Result none = short_.Finish();
    EXPECT_TRUE(none.md5.empty());
    EXPECT_FALSE(none.sha256);
    EXPECT_FALSE(BackgroundDigests::OfFile((dir / "missing").string(), true, true).sha256);
    EXPECT_TRUE(BackgroundDigests::OfFile(dir.string(), true, true).md5.empty());  // a folder
    BackgroundDigests unused(true, true);  // destroyed without Finish: its threads must still end
}

// A resumed side file: what comes is appended in pieces that straddle the
// blocks, lands in the file once and in order, and the digests see exactly
// the file; a disk that refuses the bytes shows at the latest when closing.
TEST(BodyFileTest, AppendsEveryByteAndFeedsTheDigests) {
    const std::string bytes = lexivar::test::MakeTestBytes(3 * 1048576 + 54321);
    const auto dir = lexivar::test::ScratchDir("body-file");
    for (const bool hashed : {true, false}) {
        SCOPED_TRACE(hashed);
        const std::string path = (dir / (hashed ? "hashed" : "plain")).string();
        lexivar::test::WriteFile(path, bytes.substr(0, 777777));
        BackgroundDigests digests(true, true);
        ASSERT_TRUE(digests.UpdateFromFile(path, 777777));
        BodyFile file(path, BodyFile::Mode::Resume, hashed ? &digests : nullptr);
        ASSERT_TRUE(file);
        for (size_t at = 777777; at < bytes.size(); at += 65537)
            ASSERT_TRUE(file.Write(bytes.data() + at, std::min<size_t>(65537, bytes.size() - at)));
        ASSERT_TRUE(file.Close());
        EXPECT_TRUE(lexivar::test::ReadFile(path) == bytes);
        const BackgroundDigests::Result result = digests.Finish();
        EXPECT_EQ(result.md5,
                  hashed ? lexivar::test::Md5Hex(bytes) : lexivar::test::Md5Hex(bytes.substr(0, 777777)));
    }

    // A disk that refuses the bytes: a file size limit makes writes past it fail.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto restore = signal(SIGXFSZ, SIG_IGN);
    rlimit capped = limit;
    capped.rlim_cur = 1048576;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    BodyFile full((dir / "full").string(), BodyFile::Mode::Fresh);
    ASSERT_TRUE(full);
    bool accepted = true;
    for (int i = 0; i < 3 && accepted; ++i) accepted = full.Write(bytes.data(), 1048576);
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(full.Close());
    BodyFile small((dir / "small").string(), BodyFile::Mode::Fresh);
    EXPECT_TRUE(small.Write(bytes.data(), 1048576 + 100));  // the last 100 bytes held back until closing
    EXPECT_FALSE(small.Close());
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, restore);
    BodyFile missing((dir / "no-folder" / "file").string(), BodyFile::Mode::Resume);
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.Close());
}

// Pages of `path` in the system's cache; -1 when it cannot be told (or the
// file system keeps files in memory anyway, where nothing can be dropped).
long CachedBytes(const std::string& path) {
    struct statfs fs {};
    constexpr long kTmpfsMagic = 0x01021994;
    if (statfs(path.c_str(), &fs) != 0 || static_cast<long>(fs.f_type) == kTmpfsMagic) return -1;
    std::error_code error;
    const auto size = static_cast<size_t>(std::filesystem::file_size(path, error));
    if (error || size == 0) return -1;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return -1;
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fileno(file), 0);
    std::fclose(file);
    if (map == MAP_FAILED) return -1;
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident((size + page - 1) / page);
    long cached = -1;
    if (mincore(map, size, resident.data()) == 0) {
        cached = 0;
        for (unsigned char r : resident) cached += (r & 1) ? page : 0;
    }
    munmap(map, size);
    return cached;
}

// A long download resumed at an odd offset leaves the disk and the cache
// behind it: the file holds every byte once and in order, the digests saw
// them, and only the last stretch of it is still held in memory.
TEST(BodyFileTest, LongBodyIsWrittenOutAndLeavesTheCache) {
    const auto dir = lexivar::test::ScratchDir("body-file-long");
    const std::string path = (dir / "long").string();
    const std::string bytes = lexivar::test::MakeTestBytes(48 * 1048576 + 4321, 7);
    constexpr size_t kEarlier = 777777;
    lexivar::test::WriteFile(path, bytes.substr(0, kEarlier));
    BackgroundDigests digests(true, true);
    ASSERT_TRUE(digests.UpdateFromFile(path, kEarlier));
    {
        BodyFile file(path, BodyFile::Mode::Resume, &digests);
        for (size_t at = kEarlier; at < bytes.size(); at += 65537)
            ASSERT_TRUE(file.Write(bytes.data() + at, std::min<size_t>(65537, bytes.size() - at)));
        ASSERT_TRUE(file.Close());
    }
    const long cached = CachedBytes(path);
    EXPECT_TRUE(lexivar::test::ReadFile(path) == bytes);
    EXPECT_EQ(digests.Finish().md5, lexivar::test::Md5Hex(bytes));
    if (cached < 0) GTEST_SKIP() << "the cache of this file system cannot be told";
    // 16 MiB behind the newest block, that block and the earlier attempt's bytes.
    EXPECT_LE(cached, 18L * 1048576);
}

// A signature file is one line of standard Base64 for 64 bytes; what a
// publisher's tools may add after it (blanks, one line end) is harmless,
// anything else is not the file the installer was promised.
TEST(PackageSignatureTest, ParseTakesOneLineOfSixtyFourBytes) {
    std::string line = lexivar::test::SignatureFor("package", lexivar::test::NewSigningKey());
    ASSERT_EQ(line.size(), 89u);
    line.pop_back();  // the line end
    const std::string bytes = *Platform::Base64Decode(line);
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"the line", line, true},
        {"with its line end", line + "\n", true},
        {"with a CR LF", line + "\r\n", true},
        {"with blanks after it", line + " \t\n", true},
        {"empty", "", false},
        {"only a line end", "\n", false},
        {"blank before it", " " + line, false},
        {"a byte-order mark before it", "\xEF\xBB\xBF" + line, false},
        {"two line ends", line + "\n\n", false},
        {"a second line", line + "\n" + line + "\n", false},
        {"wrapped at 76 columns", line.substr(0, 76) + "\n" + line.substr(76) + "\n", false},
        {"63 bytes", Platform::Base64Encode(bytes.substr(0, 63)), false},
        {"65 bytes", Platform::Base64Encode(bytes + "x"), false},
        {"URL-safe alphabet", Platform::Base64Encode(std::string(64, '\xFB')).replace(0, 2, "-_"), false},
        {"without its padding", line.substr(0, 86), false},
        {"a NUL inside", line.substr(0, 40) + std::string(1, '\0') + line.substr(41), false},
        {"hexadecimal", lexivar::test::ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), 64),
         false},
    };
    for (const Case& c : cases) {
        const auto signature = package_signature::Parse(c.text);
        EXPECT_EQ(signature.has_value(), c.accepted) << c.what;
        if (signature) {
            EXPECT_EQ(std::string(signature->begin(), signature->end()), bytes) << c.what;
        }
    }
}

// A statement has one spelling: anything a server (or a careless tool) makes
// of it otherwise is refused whole, never read leniently.
TEST(PackageStatementTest, ParseTakesExactlyOneSpelling) {
    const std::string key = lexivar::test::NewSigningKey();
    const std::string good = lexivar::test::StatementFor("package", "Lexivar", "1.7.9", key);
    const size_t signatureAt = good.find("signature ");
    ASSERT_NE(signatureAt, std::string::npos);
    const std::string head = good.substr(0, signatureAt);  // the signed lines
    const std::string base64 = good.substr(signatureAt + 10, 88);
    const std::string hex = good.substr(good.find("sha256 ") + 7, 64);
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    std::string crlf;
    for (const char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string upperHex = hex;
    for (char& c : upperHex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The last Base64 digit before "==" carries four unused bits: set one.
    std::string loose = base64;
    loose[85] = loose[85] == 'A' ? 'B' : static_cast<char>(loose[85] + 1);
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> refused = {
        {"empty", ""},
        {"the one-line form", lexivar::test::SignatureFor("package", key)},
        {"CR LF line ends", crlf},
        {"no line end at the end", good.substr(0, good.size() - 1)},
        {"an empty line after it", good + "\n"},
        {"a blank after it", good.substr(0, good.size() - 1) + " \n"},
        {"a byte-order mark", "\xEF\xBB\xBF" + good},
        {"a later form", with("statement 1", "statement 2")},
        {"the signed lines alone", head},
        {"a line added", with("sha256 ", "comment x\nsha256 ")},
        {"name and version swapped", with("name Lexivar\nversion 1.7.9", "version 1.7.9\nname Lexivar")},
        {"two blanks after a key", with("name Lexivar", "name  Lexivar")},
        {"a tab after a key", with("name Lexivar", "name\tLexivar")},
        {"upper-case key", with("name ", "Name ")},
        {"empty name", with("name Lexivar", "name ")},
        {"name with a blank", with("name Lexivar", "name Lexi var")},
        {"name starting with '-'", with("name Lexivar", "name -Lexivar")},
        {"name of 65 characters", with("name Lexivar", "name " + std::string(65, 'a'))},
        {"name with a NUL", with("name Lexivar", std::string("name Lexi\0var", 13))},
        {"non-ASCII name", with("name Lexivar", "name Lexivär")},
        {"two-part version", with("1.7.9", "1.7")},
        {"four-part version", with("1.7.9", "1.7.9.1")},
        {"leading zero", with("1.7.9", "1.07.9")},
        {"sign in a version", with("1.7.9", "+1.7.9")},
        {"ten-digit part", with("1.7.9", "1234567890.7.9")},
        {"letters in a version", with("1.7.9", "1.7.9b")},
        {"empty version part", with("1.7.9", "1..9")},
        {"upper-case digest", with(hex, upperHex)},
        {"short digest", with(hex, hex.substr(1))},
        {"long digest", with(hex, hex + "0")},
        {"digest not hexadecimal", with(hex, "g" + hex.substr(1))},
        {"signature with unused bits set", with(base64, loose)},
        {"signature without padding", with(base64, base64.substr(0, 86))},
        {"signature wrapped at 76 columns", with(base64, base64.substr(0, 76) + "\n" + base64.substr(76))},
        {"signature of 63 bytes", with(base64, Platform::Base64Encode(std::string(63, 'x')))},
        {"URL-safe signature",
         with(base64, Platform::Base64Encode(std::string(64, '\xFB')).replace(0, 2, "-_"))},
        {"more than the longest statement", good + std::string(package_statement::kMaxBytes, 'x')},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(package_statement::Parse(c.text).has_value()) << c.what;
        EXPECT_EQ(package_signature::Parse(c.text).has_value(), c.text == refused[1].text) << c.what;
    }
    EXPECT_TRUE(package_statement::LooksLikeStatement(with("statement 1", "statement 2")));

    const std::optional<package_statement::Statement> statement = package_statement::Parse(good);
    ASSERT_TRUE(statement.has_value());
    EXPECT_EQ(statement->name, "Lexivar");
    EXPECT_EQ(package_statement::VersionText(statement->version), "1.7.9");
    EXPECT_EQ(package_statement::FileText(*statement), good);
    EXPECT_TRUE(package_statement::Verify(*statement, lexivar::test::PublicKeyOf(key)));
}

// The signature covers every field: changing any of them breaks it.
TEST(PackageStatementTest, SignatureCoversNameVersionAndDigest) {
    const std::string key = lexivar::test::NewSigningKey();
    const std::string publicKey = lexivar::test::PublicKeyOf(key);
    const auto statement =
        package_statement::Parse(lexivar::test::StatementFor("package", "Lexivar", "1.7.9", key));
    ASSERT_TRUE(statement.has_value());
    ASSERT_TRUE(package_statement::Verify(*statement, publicKey));
    auto renamed = *statement, older = *statement, other = *statement;
    renamed.name = "Lexivar2";
    older.version.parts[1] = 6;
    other.sha256[0] ^= 1;
    for (const auto& changed : {renamed, older, other})
        EXPECT_FALSE(package_statement::Verify(changed, publicKey));
    EXPECT_FALSE(
        package_statement::Verify(*statement, lexivar::test::PublicKeyOf(lexivar::test::NewSigningKey())));
}

TEST(PackageStatementTest, VersionsCompareNumberByNumber) {
    using package_statement::ParseVersion;
    const std::vector<std::pair<const char*, const char*>> ascending = {
        {"0.0.0", "0.0.1"},  {"1.9.9", "1.10.0"}, {"1.99.99", "2.0.0"},
        {"9.0.0", "10.0.0"}, {"1.7.9", "1.7.10"}, {"999999999.0.0", "999999999.0.1"}};
    for (const auto& [lower, higher] : ascending) {
        ASSERT_TRUE(ParseVersion(lower) && ParseVersion(higher)) << lower << " " << higher;
        EXPECT_LT(*ParseVersion(lower), *ParseVersion(higher)) << lower << " < " << higher;
        EXPECT_EQ(package_statement::VersionText(*ParseVersion(lower)), lower);
    }
    EXPECT_EQ(*ParseVersion("1.7.9"), *ParseVersion("1.7.9"));
    for (const char* bad :
         {"", "1", "1.7", "1.7.9.", ".1.7", "1.7.09", "1.7.-9", " 1.7.9", "1.7.9\n", "v1.7.9"})
        EXPECT_FALSE(ParseVersion(bad).has_value()) << bad;
}

TEST(PackageSignatureTest, SignatureAddressExtendsThePath) {
    using package_signature::SignatureAddress;
    EXPECT_EQ(SignatureAddress("https://cdn.example/d/0f/LexivarSetup.exe"),
              "https://cdn.example/d/0f/LexivarSetup.exe.sig");
    EXPECT_EQ(SignatureAddress("https://cdn.example/d/Setup.exe?token=a/b&x=1#top"),
              "https://cdn.example/d/Setup.exe.sig?token=a/b&x=1#top");
    EXPECT_EQ(SignatureAddress("http://h/p#frag?x"), "http://h/p.sig#frag?x");
    EXPECT_EQ(SignatureAddress("file:///opt/pkg/Setup.exe"), "file:///opt/pkg/Setup.exe.sig");
}

// A run that asks to be started again from its own thread must neither wait for
// itself nor lose the second run.
TEST(RestartableWorkerTest, StartFromOwnThreadRepeatsTheRun) {
    std::atomic<int> runs{0};
    std::promise<void> twoRuns;
    RestartableWorker* self = nullptr;
    RestartableWorker worker([&] {
        const int run = ++runs;
        if (run == 1) self->Start();
        if (run == 2) twoRuns.set_value();
    });
    self = &worker;
    worker.Start();
    ASSERT_EQ(twoRuns.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    worker.Join();
    EXPECT_EQ(runs.load(), 2);
    worker.Start();  // from another thread: waits for nothing, runs once more
    worker.Join();
    EXPECT_EQ(runs.load(), 3);
}

}  // namespace

// A kept partial's key file is read back only in exactly the form it is
// written in; anything else (a damaged file, someone else's text) is no key.
TEST(ResumeStoreTest, KeyFileTakesExactlyItsForm) {
    const resume_store::Key key{"http://host/download_silent/0123/LexivarSetup.exe", 6096488, "\"5f3a-1c\""};
    const std::string text = resume_store::FormatKey(key);
    EXPECT_EQ(resume_store::ParseKey(text), key);
    const resume_store::Key dated{"https://h/x", 1048576, "Tue, 01 Dec 2026 10:00:00 GMT"};
    EXPECT_EQ(resume_store::ParseKey(resume_store::FormatKey(dated)), dated);
    const std::string head = "lexivar-partial 1\naddress=http://h/x\n";
    const char* const bad[] = {
        "",
        "lexivar-partial 2\naddress=http://h/x\nlength=5\nvalidator=\"a\"\n",
        "lexivar-partial 1\nlength=5\naddress=http://h/x\nvalidator=\"a\"\n",   // out of order
        "lexivar-partial 1\naddress=\nlength=5\nvalidator=\"a\"\n",             // no address
        "lexivar-partial 1\naddress=http://h/x\nlength=5\nvalidator=\"a\"",     // cut short
        "lexivar-partial 1\naddress=http://h/x\nlength=5\nvalidator=\"a\"\nx",  // more after it
        "lexivar-partial 1\r\naddress=http://h/x\nlength=5\nvalidator=\"a\"\n",
    };
    for (const char* text : bad) EXPECT_FALSE(resume_store::ParseKey(text)) << text;
    for (const char* length : {"-5", "+5", "05", "0", "", "5x", " 5", "1234567890123456789"})
        EXPECT_FALSE(resume_store::ParseKey(head + "length=" + length + "\nvalidator=\"a\"\n")) << length;
    for (const std::string& validator : {std::string(), std::string("W/\"weak\""), std::string(600, 'e'),
                                         std::string("\"a\tb\""), std::string("\"a\x7f\"")})
        EXPECT_FALSE(resume_store::ParseKey(head + "length=5\nvalidator=" + validator + "\n")) << validator;
    EXPECT_FALSE(resume_store::ParseKey(head + "length=5\nvalidator=\"a\"\n" + std::string(20000, '\n')));
}

// At the start of a run, what is stale, foreign, orphaned or too much goes,
// the oldest first, looking at a bounded number of entries each time.
TEST(ResumeStoreTest, PruneKeepsOnlyRecentCompletePairsWithinTheLimit) {
    const auto dir = lexivar::test::ScratchDir("resume-prune");
    const std::string area = resume_store::AreaIn(dir.wstring() + L"/");
    ASSERT_EQ(area, (dir / "resume").string() + "/");
    EXPECT_EQ(std::filesystem::status(dir / "resume").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    const auto now = std::chrono::system_clock::now();
    const auto file_now = std::chrono::file_clock::from_sys(now);
    auto pair = [&](char name, size_t bytes, std::chrono::hours age) {
        const resume_store::Entry entry = resume_store::EntryFor(area, std::wstring(1, name));
        lexivar::test::WriteFile(entry.part, std::string(bytes, 'p'));
        lexivar::test::WriteFile(entry.key, "k");
        std::filesystem::last_write_time(entry.part, file_now - age);
        std::filesystem::last_write_time(entry.key, file_now - age);
        return entry;
    };
    const auto recent = pair('a', 300, std::chrono::hours(1));
    const auto older = pair('b', 300, std::chrono::hours(2));
    const auto oldest = pair('c', 300, std::chrono::hours(3));
    const auto stale = pair('d', 10, std::chrono::hours(24 * 7 + 1));
    const auto orphanPart = pair('e', 10, std::chrono::hours(1));
    std::filesystem::remove(orphanPart.key);
    const auto orphanKey = pair('f', 10, std::chrono::hours(1));
    std::filesystem::remove(orphanKey.part);
    const auto linked = pair('g', 10, std::chrono::hours(1));
    std::filesystem::remove(linked.part);
    std::filesystem::create_symlink(dir / "elsewhere", linked.part);
    lexivar::test::WriteFile(dir / "elsewhere", "not ours to remove");
    lexivar::test::WriteFile(area + "notes.txt", "stray");

    const resume_store::Pruned pruned = resume_store::Prune(area, now, resume_store::kMaxAge, 700);
    for (const auto& gone : {oldest, stale, orphanPart, orphanKey, linked}) {
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(gone.part))) << gone.part;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(gone.key))) << gone.key;
    }
    for (const auto& kept : {recent, older})
        EXPECT_TRUE(std::filesystem::exists(kept.part) && std::filesystem::exists(kept.key)) << kept.part;
    EXPECT_FALSE(std::filesystem::exists(area + "notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir / "elsewhere"));
    EXPECT_EQ(pruned.keptBytes, 600u);

    // Bounded: a folder flooded with entries is cleared over several starts.
    for (int i = 0; i < 2 * resume_store::kMaxEntriesLooked; ++i)
        lexivar::test::WriteFile(area + "flood" + std::to_string(i), "");
    EXPECT_LE(resume_store::Prune(area, now).removed, resume_store::kMaxEntriesLooked);
    for (int i = 0; i < 3; ++i) resume_store::Prune(area, now);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(area), std::filesystem::directory_iterator()),
              4);

    // A deliberate stop leaves nothing of that download.
    resume_store::Discard(dir.wstring() + L"/", L"a");
    EXPECT_FALSE(std::filesystem::exists(recent.part) || std::filesystem::exists(recent.key));
    EXPECT_TRUE(std::filesystem::exists(older.part));
}

// The folder is refused when it is a link or not this user's: nothing is
// then kept across runs.
TEST(ResumeStoreTest, AreaMustBeOwnFolder) {
    const auto dir = lexivar::test::ScratchDir("resume-area");
    std::filesystem::create_directories(dir / "linked" / "target");
    std::filesystem::create_directory_symlink(dir / "linked" / "target", dir / "linked" / "resume");
    EXPECT_EQ(resume_store::AreaIn((dir / "linked").wstring()), "");
    if (geteuid() == 0) {
        std::filesystem::create_directories(dir / "foreign" / "resume");
        ASSERT_EQ(chown((dir / "foreign" / "resume").c_str(), 54321, 54321), 0);
        EXPECT_EQ(resume_store::AreaIn((dir / "foreign").wstring()), "");
    }
    EXPECT_EQ(resume_store::AreaIn(L""), "");
}

// Partials go where a reboot keeps them, the user's cache folder, unless the
// finished file could not be renamed from there into the temporary folder.
TEST(ResumeStoreTest, AreaIsTheCacheWhenItRenamesIntoTheTemporaryFolder) {
    const auto dir = lexivar::test::ScratchDir("resume-cache");
    std::filesystem::create_directories(dir / "temp");
    lexivar::test::ScopedEnv cache("XDG_CACHE_HOME", (dir / "cache").string());
    EXPECT_EQ(resume_store::AreaFor((dir / "temp").wstring() + L"/"),
              (dir / "cache/lexivar/resume/").string());
    EXPECT_TRUE(std::filesystem::is_empty(dir / "temp"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "cache/lexivar/resume"));
    const std::filesystem::path memory = "/dev/shm/lexivar-resume-test-" + std::to_string(getpid());
    if (std::filesystem::is_directory("/dev/shm") && std::filesystem::create_directory(memory)) {
        EXPECT_EQ(resume_store::AreaFor(memory.wstring()), (memory / "resume/").string());
        std::filesystem::remove_all(memory);
    }
}
