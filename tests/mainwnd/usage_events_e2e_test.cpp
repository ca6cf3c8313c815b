// The usage events of real installer runs on the test display, as the
// statistics collector receives them.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <thread>

#include "common/collector_process.h"
#include "common/fault_server.h"
#include "common/json_text.h"
#include "common/wait.h"
#include "mainwnd/e2e_support.h"

using namespace mainwnd_e2e;
using lexivar::test::Text;

namespace {

std::vector<nlohmann::json> Received(const lexivar::test::CollectorProcess& collector) {
    std::vector<nlohmann::json> records;
    for (const std::string& text : collector.Records()) records.push_back(lexivar::test::ParseJson(text));
    return records;
}

// "ZrEventTask 安装成功": the event and the name the installer gave it.
std::string Label(nlohmann::json record) {
    nlohmann::json p = record["properties"];
    const std::string name = p.contains("zr_task_name") ? Text(p["zr_task_name"]) : Text(p["zr_name"]);
    return Text(record["event"]) + " " + name;
}

std::vector<std::string> Labels(const std::vector<nlohmann::json>& records) {
    std::vector<std::string> labels;
    for (nlohmann::json record : records) labels.push_back(Label(record));
    return labels;
}

// The records a run left in its staging file for the next run.
std::vector<nlohmann::json> Staged() {
    const fs::path file = fs::path(std::getenv("XDG_DATA_HOME")) /
                          "ZRLocal/Lexivar.downloader/Lexivar.downloader_ZRSEvents.txt";
    std::vector<nlohmann::json> records;
    std::istringstream lines(ReadFile(file));
    for (std::string line; std::getline(lines, line);) records.push_back(lexivar::test::ParseJson(line));
    return records;
}

std::pair<int, int> DisplaySize() {
    const auto r = RunProcess({"/usr/bin/xdotool", "getdisplaygeometry"});
    int width = 0;
    int height = 0;
    std::sscanf(r.out.c_str(), "%d %d", &width, &height);
    return {width, height};
}

// The installer's own group and the properties every record of a run carries.
void ExpectGroupAndSuperProperties(nlohmann::json record) {
    SCOPED_TRACE(Label(record));
    nlohmann::json p = record["properties"];
    EXPECT_EQ(Text(p["zrc_ab"]), "IN");
    EXPECT_EQ(Text(p["zr_app_id"]), "Lexivar.downloader");
    EXPECT_EQ(Text(p["zr_app_store"]), "lexivar-setup");
    EXPECT_EQ(Text(p["zr_dlapp_id"]), "Lexivar");
    EXPECT_EQ(Text(p["zr_edition"]), "china");
    EXPECT_EQ(Text(p["$os"]), "Linux");
    for (const char* key :
         {"$app_version", "$os_version", "zr_app_platform", "zr_l10n_locale", "zr_sdk_version"})
        EXPECT_FALSE(Text(p[key]).empty()) << key;
    const auto [width, height] = DisplaySize();
    EXPECT_EQ(p["$screen_width"].get<int>(), width);
    EXPECT_EQ(p["$screen_height"].get<int>(), height);
}

class UsageEventsE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "no display";
        UsePrivateRuntimeDir("e2e-usage-runtime");
        m_nginx = ServePackage();
        m_collector = std::make_unique<lexivar::test::CollectorProcess>(ScratchDir("e2e-usage"));
    }

    // Clicks "立即安装" against a download that fails, dismisses the retry box
    // and leaves through the exit question; the installer's exit code.
    int FailingInstallation(const std::string& sensors) {
        UseScratchHome(("e2e-usage-failure-" + sensors).c_str());
        const pid_t setup = Start({kSetup, "-downloadurl=" + m_nginx->Url("/software/missing"),
                                   "-statsurl=" + m_collector->Url(), "-isenableappsensors=" + sensors});
        EXPECT_GT(setup, 0);
        ChildGuard guard{setup};
        const std::string window = WaitForMainWindow(setup);
        if (window.empty()) return -10;
        ClickAt(window, kDefaultInstallBtn);
        const std::string retryBox = WaitForOtherWindow({window}, setup);
        if (retryBox.empty()) return -11;
        ClickAt(retryBox, kNetworkTipClose);
        // A click on the main window while the box is still up goes nowhere.
        if (!WaitGone(retryBox, setup)) return -13;
        ClickAt(window, kMainCloseBtn);
        const std::string exitBox = WaitForOtherWindow({window, retryBox}, setup);
        if (exitBox.empty()) return -12;
        ClickAt(exitBox, kExitTipYes);
        const int code = WaitExit(setup, 20);
        guard.pid = -1;
        return code;
    }

    std::unique_ptr<lexivar::test::NginxServer> m_nginx;
    std::unique_ptr<lexivar::test::CollectorProcess> m_collector;
};

TEST_F(UsageEventsE2E, SuccessfulInstallationReportsEveryStepInOrder) {
    const fs::path out = ScratchDir("e2e-usage-success");
    const auto started = std::chrono::steady_clock::now();
    const auto r = RunProcess({std::string(LEXIVAR_SOURCE_DIR) + "/scripts/lib/demo-clicks.sh", kBuild,
                               out.string(), "-downloadurl=" + m_nginx->Url(lexivar::test::kPackageRoute),
                               "-statsurl=" + m_collector->Url()});
    const double runSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(r.exitCode, 0) << r.out;

    auto records = Received(*m_collector);
    EXPECT_EQ(Labels(records), (std::vector<std::string>{
                                   "ZrEventClick 自定义安装",
                                   "ZrEventClick 立即安装",
                                   "ZrEventView 安装中",
                                   "ZrEventTask 下载器启动",
                                   "ZrEventTask 开始下载大包",
                                   "ZrEventTask 大包下载完毕",
                                   "ZrEventTask 安装成功",
                               }));
    for (nlohmann::json record : records) {
        ExpectGroupAndSuperProperties(record);
        nlohmann::json p = record["properties"];
        if (Text(p["zr_task_name"]) == "大包下载完毕") {
            ASSERT_TRUE(p["zr_task_elapsed"].is_number());
            EXPECT_GT(p["zr_task_elapsed"].get<double>(), 0.0);
            EXPECT_LT(p["zr_task_elapsed"].get<double>(), runSeconds);
        }
        if (record["event"] == "ZrEventTask") {
            EXPECT_EQ(Text(p["zr_task_result"]), "Success");
        }
    }
}

TEST_F(UsageEventsE2E, DownloadFailureReportsItsFivePartReason) {
    ASSERT_EQ(FailingInstallation("true"), 0);

    auto records = Received(*m_collector);
    const std::regex fivePart(
        "1\\.code=-?[0-9]+；2\\.msg=[^；]*；3\\.缓存磁盘容量=[0-9]+\\.[0-9]{2}G；"
        "4\\.缓存读写权限=可读；5\\.服务器连接状态code=-?[0-9]+");
    size_t found = 0;
    for (nlohmann::json record : records) {
        ExpectGroupAndSuperProperties(record);
        const std::string reason = Text(record["properties"]["zr_reason"]);
        if (Label(record) == "ZrEventTask 下载失败原因" && std::regex_match(reason, fivePart)) ++found;
    }
    EXPECT_EQ(found, 1u) << ::testing::PrintToString(Labels(records));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(Label(records[0]), "ZrEventClick 立即安装");
}

// A session that ends, a kill or Ctrl+C closes the window the ordinary way,
// even while a download hangs: the run's click reaches the collector, or
// waits in the staging file when the endpoint is down or stalls, and the
// process is gone within 5 s.
TEST_F(UsageEventsE2E, EndRequestedFromOutsideKeepsTheRunsEvents) {
    struct Case {
        int signo;
        std::string endpoint;  // "up", "down" or "stalled"
    };
    const Case cases[] = {{SIGTERM, "up"}, {SIGINT, "down"}, {SIGHUP, "stalled"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endpoint);
        UseScratchHome(("e2e-usage-end-" + c.endpoint).c_str());
        lexivar::test::SilentPort download(true);
        lexivar::test::SilentPort silentStats(c.endpoint == "stalled");
        const std::string statsUrl =
            c.endpoint == "up"
                ? m_collector->Url()
                : "http://127.0.0.1:" + std::to_string(silentStats.Port()) + "/collect?project=pc";
        const pid_t setup = Start(
            {kSetup, "-downloadurl=http://127.0.0.1:" + std::to_string(download.Port()) + "/software/364",
             "-statsurl=" + statsUrl});
        ASSERT_GT(setup, 0);
        ChildGuard guard{setup};
        const std::string window = WaitForMainWindow(setup);
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(StartHangingDownload(window, download));  // the click was handled

        kill(setup, c.signo);
        const int code = WaitExit(setup, 5);
        if (code != -2) guard.pid = -1;  // reaped
        EXPECT_EQ(code, 0);
        const auto labels = Labels(c.endpoint == "up" ? Received(*m_collector) : Staged());
        EXPECT_NE(std::find(labels.begin(), labels.end(), "ZrEventClick 立即安装"), labels.end())
            << ::testing::PrintToString(labels);
    }
}

TEST_F(UsageEventsE2E, NothingArrivesWithAnalyticsSwitchedOff) {
    ASSERT_EQ(FailingInstallation("false"), 0);
    EXPECT_TRUE(m_collector->Records().empty());
}

}  // namespace

namespace {

inline constexpr At kExitTipNo{300, 146};

// The demo package from a server that hands most of it out slowly (about
// 8 s), so that a download is seen under way; the address to download from.
std::string ServeSlowly(lexivar::test::FaultServer& server) {
    const fs::path dir = fs::path(kBuild) / "package";
    const auto package = std::make_shared<const std::string>(ReadFile(dir / "LexivarSetup.exe"));
    const std::string path = "/download_silent/" + lexivar::test::Md5Hex(*package) + "/LexivarSetup.exe";
    lexivar::test::FaultRoute route = lexivar::test::Serve(package);
    route.dripAt = 256 << 10;
    route.dripBytes = 32 << 10;
    route.dripPieces = 40;
    route.dripEvery = std::chrono::milliseconds(200);
    server.Route(path, route);
    if (fs::exists(dir / "LexivarSetup.exe.sig"))
        server.Route(path + ".sig", lexivar::test::Serve(std::make_shared<const std::string>(
                                        ReadFile(dir / "LexivarSetup.exe.sig"))));
    return server.Url(path);
}

// Everything below `folder`, for the message of a failed check.
std::string Listing(const fs::path& folder) {
    std::string out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        out += it->path().string() + "\n";
    return out;
}

}  // namespace

// Closing the window during the download asks whether to stop it. Escape
// and "No" leave the download running (to the end, which installs); "Yes"
// stops it: the process ends with 0 within seconds, no partial file is left
// in the private temporary folder, the installation folder it made is gone
// (the folder the user chose, which was there before, stays), and the quit
// reaches the statistics. Meanwhile the page shows the size, the speed and
// the time left.
TEST_F(UsageEventsE2E, CloseDuringTheDownloadAsksAndStopsIt) {
    const char* callerTmp = std::getenv("TMPDIR");
    const std::string savedTmp = callerTmp ? callerTmp : "";
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "yes" : "no");
        lexivar::test::FaultServer server;  // the slow part of a route is used up by one download
        const std::string url = ServeSlowly(server);
        UseScratchHome(stop ? "e2e-stop-home-yes" : "e2e-stop-home-no");
        UseLocale("en_US.UTF-8");
        const fs::path scratch = ScratchDir(stop ? "e2e-stop-yes" : "e2e-stop-no");
        const fs::path tmp = scratch / "tmp";
        const fs::path chosen = scratch / "chosen";
        fs::create_directories(tmp);
        fs::create_directories(chosen);
        // The package's private folder is made in the run's own TMPDIR.
        setenv("TMPDIR", tmp.c_str(), 1);
        const fs::path log = scratch / "stderr.txt";
        const pid_t setup = StartInstallerLogged(
            {kSetup, "-downloadurl=" + url, "-ischecknet=false", "-statsurl=" + m_collector->Url()}, log);
        setenv("TMPDIR", savedTmp.c_str(), 1);
        ASSERT_GT(setup, 0);
        ChildGuard guard{setup};
        const std::string window = WaitForMainWindow(setup);
        ASSERT_FALSE(window.empty()) << ReadFile(log);
        ClickAt(window, kCustomeBtn);
        ASSERT_TRUE(WaitForLogLine(log, "page 1", 10)) << ReadFile(log);
        ClickAt(window, kInstallDirEdit);
        PressKeys(window, {"ctrl+a", "BackSpace"});
        RunProcess({"/usr/bin/xdotool", "type", "--delay", "20", chosen.string()});
        PressKeys(window, {"Return"});

        // The line while the server drips: "Downloading: 40% (640 KB of 1.6 MB, 160 KB/s, 0:06 left)".
        const std::regex line(
            R"(DOWNLOAD_LINE Downloading: \d+% \(\d+(\.\d)? [KMG]B of \d+(\.\d)? [KMG]B, \d+(\.\d)? [KMG]B/s, \d+:\d\d left\))");
        bool shown = false;
        for (int i = 0; i < 300 * lexivar::test::kSlowdown && !shown; ++i) {
            shown = std::regex_search(ReadFile(log), line);
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(shown) << ReadFile(log);
        EXPECT_TRUE(fs::is_directory(chosen / "Lexivar"));
        EXPECT_EQ(ReadFile(log).find("nan"), std::string::npos);

        if (stop) {
            PressKeys(window, {"alt+F4"});
            ASSERT_TRUE(WaitForLogLine(log, "box ExitTipWnd.xml: Stop the download?", 10)) << ReadFile(log);
            const std::string box = WaitForOtherWindow({window}, setup);
            ASSERT_FALSE(box.empty());
            PressKeys(box, {"Escape"});
            ASSERT_TRUE(WaitGone(box, setup));
            ClickAt(window, kMainCloseBtn);
            const std::string again = WaitForOtherWindow({window, box}, setup);
            ASSERT_FALSE(again.empty()) << ReadFile(log);
            ClickAt(again, kExitTipYes);
            const auto asked = std::chrono::steady_clock::now();
            const int code = WaitExit(setup, 10);
            if (code != -2) guard.pid = -1;
            EXPECT_EQ(code, 0) << ReadFile(log);
            EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
            EXPECT_NE(ReadFile(log).find("DOWNLOAD_STOPPED"), std::string::npos);
            EXPECT_EQ(ReadFile(log).find("FINISHED_PAGE"), std::string::npos) << "the download went on";
            EXPECT_FALSE(fs::exists(chosen / "Lexivar"));
            EXPECT_TRUE(fs::is_directory(chosen));
            // The private temporary folder may stay; nothing downloaded does.
            for (const auto& entry : fs::recursive_directory_iterator(tmp))
                EXPECT_FALSE(entry.is_regular_file() ||
                             entry.path().filename().string().starts_with("download."))
                    << Listing(tmp);
            const auto labels = Labels(Received(*m_collector));
            EXPECT_NE(std::find(labels.begin(), labels.end(), "ZrEventTask 下载中退出"), labels.end())
                << ::testing::PrintToString(labels);
        } else {
            ClickAt(window, kMainCloseBtn);
            ASSERT_TRUE(WaitForLogLine(log, "box ExitTipWnd.xml: Stop the download?", 10)) << ReadFile(log);
            const std::string box = WaitForOtherWindow({window}, setup);
            ASSERT_FALSE(box.empty());
            ClickAt(box, kExitTipNo);
            ASSERT_TRUE(WaitForLogLine(log, "FINISHED_PAGE", 120)) << ReadFile(log);
            EXPECT_TRUE(fs::exists(chosen / "Lexivar" / "lexivar.exe"));
            EXPECT_EQ(server.Requests("GET", url.substr(url.find("/download_silent"))).size(), 1u)
                << "the download started over";
        }
    }
}

// Unticking "send anonymous usage statistics" on the custom page ends them at
// once: what was queued is not sent, what an earlier run staged is deleted,
// nothing is staged at the end; the product is told (set.ini), and the next
// run starts with the box unticked and records nothing either.
TEST_F(UsageEventsE2E, UntickedStatisticsSendNothingDeleteTheStagedAndStayOff) {
    UseScratchHome("e2e-usage-untick");
    UseLocale("en_US.UTF-8");
    const fs::path staged = fs::path(std::getenv("XDG_DATA_HOME")) /
                            "ZRLocal/Lexivar.downloader/Lexivar.downloader_ZRSEvents.txt";
    fs::create_directories(staged.parent_path());
    lexivar::test::WriteFile(staged,
                             R"({"event":"ZrEventClick","properties":{"zr_name":"from an earlier run"}})"
                             "\n");
    const fs::path scratch = ScratchDir("e2e-usage-untick-logs");
    const std::vector<std::string> argv{kSetup, "-downloadurl=" + m_nginx->Url(lexivar::test::kPackageRoute),
                                        "-statsurl=" + m_collector->Url()};

    const fs::path log = scratch / "first.txt";
    const pid_t setup = StartInstallerLogged(argv, log);
    ASSERT_GT(setup, 0);
    ChildGuard guard{setup};
    const std::string window = WaitForMainWindow(setup);
    ASSERT_FALSE(window.empty()) << ReadFile(log);
    ASSERT_TRUE(WaitForLogLine(log, "USAGE_STATISTICS on", 10)) << ReadFile(log);
    ClickAt(window, kCustomeBtn);  // a click report is queued
    ASSERT_TRUE(WaitForLogLine(log, "page 1", 10)) << ReadFile(log);
    ClickAt(window, kUsageStatsCb);
    ASSERT_TRUE(WaitForLogLine(log, "USAGE_STATISTICS off", 10)) << ReadFile(log);
    EXPECT_TRUE(lexivar::test::WaitUntil([&] { return !fs::exists(staged); })) << "the staged events stayed";
    ClickAt(window, kCustomeInstallBtn);
    ASSERT_TRUE(WaitForLogLine(log, "FINISHED_PAGE", 120)) << ReadFile(log);
    const fs::path folder = FinishedFolder(log);
    EXPECT_NE(ReadFile(folder / "set.ini").find("IsEnableAppSensors=false"), std::string::npos)
        << ReadFile(folder / "set.ini");
    ClickAt(window, kMainCloseBtn);  // the finished page closes without asking
    int code = WaitExit(setup, 20);
    if (code != -2) guard.pid = -1;
    EXPECT_EQ(code, 0) << ReadFile(log);
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_NE(ReadFile(fs::path(std::getenv("XDG_CONFIG_HOME")) / "ZeRinSoft/Lexivar.reg")
                  .find("IsEnableAppSensors\tREG_SZ\tfalse"),
              std::string::npos);

    // The next run remembers: the box starts unticked and the run records
    // nothing (it leaves through the installed copy's prompt).
    const fs::path second = scratch / "second.txt";
    const pid_t again = StartInstallerLogged(argv, second);
    ASSERT_GT(again, 0);
    ChildGuard againGuard{again};
    ASSERT_TRUE(WaitForLogLine(second, "USAGE_STATISTICS off", 10)) << ReadFile(second);
    ASSERT_TRUE(WaitForLogLine(second, "box InstalledPathTipWnd.xml", 20)) << ReadFile(second);
    const std::string prompt = WaitForOtherWindow({}, again);
    ASSERT_FALSE(prompt.empty());
    PressKeys(prompt, {"Escape"});
    code = WaitExit(again, 20);
    if (code != -2) againGuard.pid = -1;
    EXPECT_EQ(code, 0) << ReadFile(second);
    EXPECT_EQ(ReadFile(second).find("USAGE_STATISTICS on"), std::string::npos);
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_TRUE(m_collector->Records().empty()) << ::testing::PrintToString(m_collector->Records());
}
