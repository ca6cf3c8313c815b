// The installer executable (its test host, whose window step crashes on
// request) reporting to an endpoint of the test: the crash report arrives
// before the process dies, and with analytics switched off nothing arrives and
// nothing is written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>

#include "app/AnalyticsReports.h"
#include "common/child_process.h"
#include "common/test_files.h"
#include "download/FailureReason.h"
#include "support/stats_endpoint.h"
#include "support/temp_dir.h"
#include "support/tracker_fixture.h"
#include "utils/scoped_env.h"

namespace zerin::analytics::test {
namespace {

class InstallerProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The child inherits these: its own data and lock folders, and a forced crash.
        setenv("XDG_DATA_HOME", (m_dir.path() / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", m_dir.path().c_str(), 1);
        setenv("LEXIVAR_TEST_CRASH", "1", 1);
        // The crash report runs from a signal handler by design (under a
        // watchdog); a thread-sanitized child would otherwise stop at its first
        // allocation there. Every other report stays on.
        const char* tsan = std::getenv("TSAN_OPTIONS");
        setenv("TSAN_OPTIONS", (std::string(tsan ? tsan : "") + " report_signal_unsafe=0").c_str(), 1);
        // The forced crash needs no core file.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
    }
    void TearDown() override {
        unsetenv("LEXIVAR_TEST_CRASH");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_DATA_HOME");
    }
    lexivar::test::ProcessResult run(const std::string& sensors) {
        return lexivar::test::RunProcess({std::string(LEXIVAR_BUILD_DIR) + "/lexivar-setup-testhost",
                                          "-statsurl=" + m_endpoint.url(), "-isenableappsensors=" + sensors});
    }

    TempDir m_dir;
    StatsEndpoint m_endpoint;
};

TEST_F(InstallerProcessTest, CrashIsReportedBeforeTheProcessEnds) {
    const auto result = run("true");
    EXPECT_EQ(result.exitCode, -1);  // ended by the signal, not by a normal exit
    std::vector<std::string> names;
    for (const auto& text : m_endpoint.records()) {
        nlohmann::json record = ParseJson(text);
        names.push_back(Text(record["event"]) + "/" + Text(record["properties"]["zr_task_name"]) +
                        Text(record["properties"]["app_crashed_reason"]));
        EXPECT_EQ(Text(record["properties"]["zr_app_id"]), "Lexivar.downloader");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ZrEventTask/崩溃退出", "AppCrashed/崩溃"}));
}

// The crash report's batch carries the records an earlier run staged; they
// stay on disk until delivered, so a process killed during that send (its
// watchdog, a user) leaves them for the next run.
TEST_F(InstallerProcessTest, KillDuringTheCrashFlushKeepsEarlierStagedRecords) {
    const auto staging = m_dir.path() / "data/ZRLocal/Lexivar.downloader/Lexivar.downloader_ZRSEvents.txt";
    std::filesystem::create_directories(staging.parent_path());
    const std::string earlier = "{\"event\":\"earlier-1\"}\n{\"event\":\"earlier-2\"}\n";
    lexivar::test::WriteFile(staging, earlier);
    m_endpoint.setMode(StatsEndpoint::Mode::Stall);

    const pid_t setup =
        lexivar::test::StartProcess({std::string(LEXIVAR_BUILD_DIR) + "/lexivar-setup-testhost",
                                     "-statsurl=" + m_endpoint.url(), "-isenableappsensors=true"});
    ASSERT_GT(setup, 0);
    lexivar::test::ChildGuard guard{setup};
    ASSERT_TRUE(m_endpoint.waitForRequests(1));  // the crash flush is in flight
    kill(setup, SIGKILL);
    EXPECT_EQ(lexivar::test::WaitExit(setup, 10), -3);
    EXPECT_EQ(lexivar::test::ReadFile(staging), earlier);
}

// Switched off by the command line, by the user's DO_NOT_TRACK=1 over a
// command line that asks for them, or by the user's no of an earlier run.
TEST_F(InstallerProcessTest, NothingWithAnalyticsSwitchedOff) {
    struct Case {
        const char* sensors;
        bool doNotTrack;
        bool rememberedNo;
    };
    for (const Case& c :
         {Case{"false", false, false}, Case{"true", true, false}, Case{"true", false, true}}) {
        SCOPED_TRACE(std::string("-isenableappsensors=") + c.sensors +
                     (c.doNotTrack ? " DO_NOT_TRACK=1" : "") + (c.rememberedNo ? " remembered no" : ""));
        if (c.doNotTrack) setenv("DO_NOT_TRACK", "1", 1);
        const auto config = m_dir.path() / "config";
        lexivar::test::ScopedEnv configHome("XDG_CONFIG_HOME", config.string());
        if (c.rememberedNo) {
            std::filesystem::create_directories(config / "ZeRinSoft");
            lexivar::test::WriteFile(config / "ZeRinSoft/Lexivar.reg",
                                     "# HKEY_CURRENT_USER\\Software\\ZeRinSoft\\Lexivar\n"
                                     "IsEnableAppSensors\tREG_SZ\tfalse\n");
        }
        const auto result = run(c.sensors);
        unsetenv("DO_NOT_TRACK");
        std::filesystem::remove_all(config);
        EXPECT_EQ(result.exitCode, -1);
        EXPECT_EQ(m_endpoint.requests(), 0u);
        EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "data/ZRLocal"));
    }
}

}  // namespace
}  // namespace zerin::analytics::test

namespace zerin::analytics::test {
namespace {

TEST_F(InstallerProcessTest, EntryAndWindowReportsReachTheTrackerWhileItRuns) {
    EntryHooks hooks;
    AttachAnalyticsReports(hooks);
    InstallerSettings settings;
    const std::string url = m_endpoint.url();
    settings.StatsUrl = std::wstring(url.begin(), url.end());
    settings.ExeName = L"lexivar-setup";

    EXPECT_FALSE(WindowReports().reportLengthFailure);  // no tracker: the window makes no report
    hooks.TransferFailureReport();                      // before the tracker exists: held
    hooks.AnalyticsStart(settings);
    const MainWndReports window = WindowReports();
    ASSERT_TRUE(window.reportLengthFailure);
    window.reportLengthFailure(download_report::LengthStatusReason(404));
    hooks.AnalyticsStop();
    window.reportLengthFailure(download_report::LengthStatusReason(500));  // after: dropped
    EXPECT_FALSE(WindowReports().reportClickEvent);

    std::vector<std::string> reports;
    for (const auto& text : m_endpoint.records()) {
        nlohmann::json p = ParseJson(text)["properties"];
        reports.push_back(Text(p["zr_task_name"]) + "|" + Text(p["zr_reason"]) + "|" + Text(p["zrc_ab"]));
    }
    EXPECT_EQ(reports, (std::vector<std::string>{"libcurl初始化失败||IN",
                                                 "下载失败原因|1.获取文件大小的状态码为=404；|IN"}));
}

// The user's no during a run: what the tracker holds is neither sent nor
// staged, what an earlier run staged is deleted, later reports are dropped,
// and the no is remembered for the next run (which the entry then asks).
TEST_F(InstallerProcessTest, UsersNoDiscardsEverythingAndIsRemembered) {
    lexivar::test::ScopedEnv configHome("XDG_CONFIG_HOME", (m_dir.path() / "config").string());
    const auto staging = m_dir.path() / "data/ZRLocal/Lexivar.downloader/Lexivar.downloader_ZRSEvents.txt";
    std::filesystem::create_directories(staging.parent_path());
    lexivar::test::WriteFile(staging, "{\"event\":\"earlier\"}\n");
    EntryHooks hooks;
    AttachAnalyticsReports(hooks);
    EXPECT_FALSE(hooks.UsageStatisticsDeclined());
    InstallerSettings settings;
    const std::string url = m_endpoint.url();
    settings.StatsUrl = std::wstring(url.begin(), url.end());
    settings.ExeName = L"lexivar-setup";
    hooks.AnalyticsStart(settings);
    const MainWndReports window = WindowReports();
    ASSERT_TRUE(window.reportClickEvent);
    window.reportClickEvent({{L"AB", L"IN"}}, L"自定义安装");
    UsageStatisticsChanged(false);
    window.reportClickEvent({{L"AB", L"IN"}}, L"立即安装");
    hooks.AnalyticsStop();
    EXPECT_EQ(m_endpoint.requests(), 0u);
    EXPECT_FALSE(std::filesystem::exists(staging));
    EXPECT_TRUE(hooks.UsageStatisticsDeclined());
    UsageStatisticsChanged(true);  // a yes counts from the next run
    EXPECT_FALSE(hooks.UsageStatisticsDeclined());
}

}  // namespace
}  // namespace zerin::analytics::test
