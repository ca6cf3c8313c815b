/*
 * Tests the installer-facing report functions, which go through the global tracker to a local
 * StatsEndpoint, and the helpers that build failure-reason text. The fixture points XDG_DATA_HOME
 * at a scratch folder, silences SDK and tracker debug output, and turns installer reports on.
 * TearDown undoes these steps in reverse order. Tests call stopTracker() before reading
 * received(), expecting delivery to be finished by the time it returns. The text tests use no
 * tracker and check formatting, clamping and the read/write probe directly.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "analytics/GlobalTracker.h"
#include "analytics/InstallerReports.h"
#include "support/stats_endpoint.h"
#include "support/tracker_fixture.h"

namespace zerin::analytics::test {
namespace {

// Reports through the global tracker, as the installer makes them, to an
// endpoint in the test; the tracker's files go to a scratch data folder.
class InstallerReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        // The optional keeps "was unset" apart from "was empty", so TearDown can unset the
        // variable instead of leaving it as an empty string.
        m_oldDataHome = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_DATA_HOME", (m_dir.path() / "data").c_str(), 1);
        event_sdk::SetErrorOutput([](std::string_view) {});
        setTrackerDebugOutput([](std::string_view) {});
        setInstallerReportsEnabled(true);
    }
    void TearDown() override {
        // The tracker is stopped before the environment it started under is restored.
        stopTracker();
        setInstallerReportsEnabled(false);
        setTrackerDebugOutput({});
        event_sdk::SetErrorOutput({});
        if (m_oldDataHome) {
            setenv("XDG_DATA_HOME", m_oldDataHome->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }

    InstallerTrackerSettings settings() const {
        const std::string url = m_endpoint.url();
        // The records later expect zr_dlapp_id "Lexivar" and zr_app_id "Lexivar.downloader" from
        // these fields; the URL is ASCII, so widening it byte by byte keeps it intact.
        return {L"Lexivar",       L".downloader", L"1.7.9",
                L"lexivar-setup", L"2.0.1",       std::wstring(url.begin(), url.end())};
    }
    std::vector<nlohmann::json> received() const {
        std::vector<nlohmann::json> out;
        for (const auto& r : m_endpoint.records()) out.push_back(ParseJson(r));
        return out;
    }

    TempDir m_dir;
    StatsEndpoint m_endpoint;
    std::optional<std::string> m_oldDataHome;
};

TEST_F(InstallerReportsTest, ASuccessfulRunArrivesInOrderWithTheGroup) {
    startTracker(settings());
    const AbMap ab = defaultAbGroup();
    reportInstallingView(ab);
    reportTaskEvent(L"下载器启动", ab, L"", 0);
    reportTaskEvent(L"开始下载大包", ab, L"", 0);
    reportTaskEvent(L"大包下载完毕", ab, L"", 12.5f);
    reportTaskEvent(L"安装成功", ab, L"", 0);
    reportClickEvent(ab, L"立即体验");
    stopTracker();

    auto records = received();
    ASSERT_EQ(records.size(), 6u);
    const char* names[] = {"安装中", "下载器启动", "开始下载大包", "大包下载完毕", "安装成功", "立即体验"};
    for (size_t i = 0; i < records.size(); ++i) {
        nlohmann::json p = records[i]["properties"];
        // View records name themselves in zr_name and task records in zr_task_name, so the check
        // takes whichever is present.
        EXPECT_EQ(p.contains("zr_task_name") ? Text(p["zr_task_name"]) : Text(p["zr_name"]), names[i]);
        EXPECT_EQ(Text(p["zrc_ab"]), "IN");
        EXPECT_EQ(Text(p["zr_app_id"]), "Lexivar.downloader");
        EXPECT_EQ(Text(p["zr_app_store"]), "lexivar-setup");
        EXPECT_EQ(Text(p["zr_dlapp_id"]), "Lexivar");
        EXPECT_EQ(Text(p["zr_edition"]), "china");
    }
    EXPECT_EQ(Text(records[0]["event"]), "ZrEventView");
    // 12.5 is exactly representable as a float, so an exact double comparison is sound.
    EXPECT_EQ(records[3]["properties"]["zr_task_elapsed"].get<double>(), 12.5);
    EXPECT_EQ(Text(records[3]["properties"]["zr_task_result"]), "Success");
    EXPECT_FALSE(records[3]["properties"].contains("zr_reason"));
    EXPECT_EQ(Text(records[5]["properties"]["zr_click_type"]), "Button");
}

TEST_F(InstallerReportsTest, CrashReportIsSentBeforeReturning) {
    startTracker(settings());
    // The crash report is expected to be on the endpoint when the call returns, within the 5 s
    // bound.
    reportCrashAndWait(std::chrono::seconds(5));
    auto records = received();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Text(records[0]["properties"]["zr_task_name"]), "崩溃退出");
    EXPECT_EQ(Text(records[1]["event"]), "AppCrashed");
    EXPECT_EQ(Text(records[1]["properties"]["app_crashed_reason"]), "崩溃");
    // The AppCrashed record carries no group code, unlike the task record before it.
    EXPECT_FALSE(records[1]["properties"].contains("zrc_ab"));
}

TEST_F(InstallerReportsTest, GroupCodesThatBreakTheRuleAreLeftOut) {
    startTracker(settings());
    // Lowercase, seven characters, empty, and a key other than "AB": each record is still sent,
    // but without zrc_ab.
    reportTaskEvent(L"a", {{L"AB", L"in"}}, L"", 0);
    reportTaskEvent(L"b", {{L"AB", L"TOOLONG"}}, L"", 0);
    reportTaskEvent(L"c", {{L"AB", L""}}, L"", 0);
    reportTaskEvent(L"d", {{L"XY", L"IN"}}, L"", 0);
    stopTracker();
    auto records = received();
    ASSERT_EQ(records.size(), 4u);
    for (auto r : records) EXPECT_FALSE(r["properties"].contains("zrc_ab"));
}

TEST_F(InstallerReportsTest, NothingHappensWhenDisabledOrWithoutATracker) {
    setInstallerReportsEnabled(false);
    startTracker(settings());
    // With reports disabled, startTracker() creates no global tracker at all.
    EXPECT_EQ(globalTracker(), nullptr);
    reportClickEvent(defaultAbGroup(), L"立即安装");
    reportCrashAndWait(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "data/ZRLocal"));  // not even files are made

    setInstallerReportsEnabled(true);
    // A report made before the tracker exists is not held for it; the endpoint stays empty at the
    // end.
    reportTaskEvent(L"libcurl初始化失败", defaultAbGroup(), L"", 0);  // before the tracker exists
    reportCrashAndWait(std::chrono::milliseconds(100));
    startTracker(settings());
    stopTracker();
    reportInstallingView(defaultAbGroup());  // after it is gone
    EXPECT_TRUE(m_endpoint.records().empty());
}

TEST(InstallerReportTexts, DownloadFailureTextHasItsFiveParts) {
    // uint64_t{3} keeps 3 * 1073741824 from overflowing int; halved it is 1610612736 bytes, shown
    // as 1.50G. The probes give capacity, connection code 7 and no read/write permission, in that
    // order.
    DownloadProbes probes{[](const std::wstring&) { return uint64_t{3} * 1073741824 / 2; }, [] { return 7; },
                          [](const std::wstring&) { return false; }};
    EXPECT_EQ(downloadFailureText({1004, L"MD5 mismatch"}, L"/tmp/pkg.exe", probes),
              L"1.code=1004；2.msg=MD5 "
              L"mismatch；3.缓存磁盘容量=1.50G；4.缓存读写权限=无权限；5.服务器连接状态code=7");
    // 2002.9 is truncated to 2002, while NaN and 1e300 both fall back to code 0.
    EXPECT_EQ(failureReasonText({2002.9, L"exit 3"}), L":1.code=2002；2.msg=exit 3");
    EXPECT_EQ(failureReasonText({std::nan(""), L""}), L":1.code=0；2.msg=");
    EXPECT_EQ(failureReasonText({1e300, L""}), L":1.code=0；2.msg=");
    // A 500-character message is cut so that the whole text is 199 characters long.
    EXPECT_EQ(failureReasonText({1, std::wstring(500, L'x')}).size(), 199u);
}

TEST(InstallerReportTexts, ReadWriteProbe) {
    TempDir dir;
    const auto file = dir.path() / "pkg.exe";
    std::ofstream(file) << "partial";
    // The probe removes the file it tested, and it reports false when the folder does not exist.
    EXPECT_TRUE(probeReadWrite(file.wstring()));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(probeReadWrite((dir.path() / "missing" / "pkg.exe").wstring()));
}

}  // namespace
}  // namespace zerin::analytics::test
