// The main window in-process on the off-screen backend: pages, checks,
// prompts and the controller's events.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <mutex>

#include "common/child_process.h"
#include "common/fault_server.h"
#include "common/loopback.h"
#include "common/nginx_server.h"
#include "common/signing.h"
#include "download/FailureReason.h"
#include "download/PackageSignature.h"
#include "download/UrlDownloadService.h"
#include "install/InstallCodes.h"
#include "install/Records.h"
#include "install/scripted_downloader.h"
#include "mainwnd/mainwnd_fixture.h"
#include "platform/CodePage.h"
#include "platform/PrivateProfile.h"
#include "toolkit/edit.h"
#include "toolkit/language_texts.h"
#include "ui/CMessageBoxWnd.h"
#include "ui/MainWndReports.h"
#include "ui/UiTexts.h"
#include "utils/Registry.h"
#include "utils/scoped_env.h"

using namespace mainwnd_test;
using lexivar::test::ReadFile;
using lexivar::test::ScratchDir;
using lexivar::test::WriteFile;

namespace {

// A downloader that only counts its starts; the test sends the events.
class IdleDownloader final : public CDownloader {
public:
    explicit IdleDownloader(std::atomic<int>& starts) : m_starts(starts) {}
    void Start() override { ++m_starts; }

private:
    std::atomic<int>& m_starts;
};

std::wstring RegValue(const wchar_t* name) {
    uint32_t type = 0;
    std::wstring text;
    return Utils::ReadRegString(name, type, text) ? text : L"<none>";
}

std::string Ini(const fs::path& file, const char* section, const char* key) {
    return Platform::GetPrivateProfileStringA(section, key, "<none>", 260, file.string());
}

class MainWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(kHome / "config");
        fs::remove_all(kHome / "data");
        toolkit::ClearLanguageTexts();
        m_settings.DownloadUrl = Platform::Utf8ToWide(lexivar::test::RefusingUrl("/software/364"));
        m_env.findProcess = [this](const std::wstring& name) -> uint32_t {
            std::lock_guard lock(m_mutex);
            return name == m_running ? 4242 : 0;
        };
        m_env.startProgram = [this](const std::wstring& program, const std::wstring&) {
            std::lock_guard lock(m_mutex);
            m_started.push_back(program);
        };
        m_env.openUrl = [](const std::wstring&) {};
        m_env.appStore = L"lexivar-setup";
        // These tests read the Chinese texts; the choice of language has tests of its own.
        m_env.desktopLocale = "zh_CN.UTF-8";
        // The rights of the test's user would pick a system folder.
        m_env.defaultInstallDir = [] { return W(kHome / "opt" / "Lexivar"); };
    }

    // Keeps the real jobs from reaching the network: the download is the test's.
    void UseIdleDownloader() {
        m_env.adjustController = [this](DownloadInstallerEnvironment& e) {
            e.makeDownloader = [this](int32_t, StatusCallback, const std::wstring&, const std::wstring&) {
                return std::make_unique<IdleDownloader>(m_downloadStarts);
            };
        };
    }

    // An earlier installation recorded in the registry store, its product in place.
    fs::path RecordInstalledCopy() {
        fs::path folder = ScratchDir("mainwnd-installed");
        WriteFile(folder / "lexivar.exe", "");
        Utils::WriteRegString(L"InstallPath", W(folder));
        return folder;
    }

    // A controller whose downloads succeed at once, placing the scripted
    // package that follows `packageScript`.
    void UseDownloadsThatSucceed(std::vector<std::string> packageScript,
                                 std::function<void(DownloadInstallerEnvironment&)> more = {}) {
        m_env.adjustController = [this, packageScript, more](DownloadInstallerEnvironment& e) {
            e.makeDownloader = [this, packageScript](int32_t, StatusCallback callback, const std::wstring&,
                                                     const std::wstring& path) {
                const std::vector<Event> ok = {{1001, 1.0, L""}, {1003, 0.0, L"LibCurl"}};
                std::vector<std::vector<Event>> runs(4, ok);
                auto d = std::make_unique<ScriptedDownloader>(std::move(callback), path, runs, packageScript);
                m_lastDownloader = d.get();
                return d;
            };
            if (more) more(e);
        };
    }

    // Runs the window modally while the driver's steps act on it.
    void Run(CMainWnd& wnd) {
        wnd.Create(0, L"Lexivar", toolkit::ws::Visible | toolkit::ws::OverlappedWindow, 0);
        wnd.ShowModal();
    }

    MainWndSettings m_settings;
    MainWndEnvironment m_env;
    std::mutex m_mutex;
    std::wstring m_running;
    std::vector<std::wstring> m_started;
    std::atomic<int> m_downloadStarts{0};
    ScriptedDownloader* m_lastDownloader = nullptr;
};

}  // namespace

TEST_F(MainWndTest, FreshInstallRunsEndToEndInOneClick) {
    const fs::path www = fs::path(LEXIVAR_BUILD_DIR) / "package" / "www";
    std::string md5 = ReadFile(fs::path(LEXIVAR_BUILD_DIR) / "package" / "package.md5");
    md5.resize(32);
    const std::string packagePath = "/download_silent/" + md5 + "/LexivarSetup.exe";
    lexivar::test::NginxServer nginx(
        {www, ScratchDir("mainwnd-nginx"), {{lexivar::test::kPackageRoute, packagePath}}});
    m_settings.DownloadUrl = Utils::ToWide(nginx.Url(lexivar::test::kPackageRoute), Utils::kCodePageUtf8);

    CMainWnd wnd(m_settings, m_env);
    std::vector<int> bars;
    std::wstring installedIn;
    Driver driver;
    // A fast installation may reach its finished page before the driver looks again.
    driver.Then([&] { Click(wnd, L"defaultInstallBtn"); })
        .When([&] { return Page(wnd) != 0; }, [&] { EXPECT_GE(Page(wnd), 2); })
        .When(
            [&] {
                bars.push_back(Bar(wnd));
                return Page(wnd) == 3;
            },
            [&] {
                installedIn = TextOf(wnd, L"installedInLbl");
                Click(wnd, L"openProduceBtn");
            });
    Run(wnd);
    EXPECT_TRUE(driver.Done());

    const fs::path folder = kHome / "opt" / "Lexivar";
    EXPECT_EQ(wnd.GetInstallDir(), W(folder));
    EXPECT_EQ(installedIn, L"Lexivar 已安装到：" + W(folder));  // the finished page says where
    EXPECT_TRUE(std::is_sorted(bars.begin(), bars.end())) << "the bar went back";
    EXPECT_EQ(RegValue(L"InstallPath"), W(folder));
    EXPECT_EQ(RegValue(L"UnInstallEp"), W(folder / "uninst.ep"));
    EXPECT_EQ(Ini(folder / "set.ini", "Install", "AppName"), "Lexivar");
    EXPECT_EQ(Ini(folder / "set.ini", "Install", "APPStore"), "lexivar-setup");
    EXPECT_EQ(Ini(folder / "set.ini", "Install", "DeviceID").size(), 32u);
    const fs::path analytics = kHome / "data" / "ZeRinData" / "Lexivar" / "ZRAnalytics.ini";
    EXPECT_EQ(Ini(folder / "set.ini", "Install", "ZRAnalyticsIni"), analytics.string());
    EXPECT_NE(Ini(analytics, "Init", "UpdateTime"), "<none>");
    EXPECT_FALSE(fs::exists(folder / "__Package_Lexivar.exe"));
    EXPECT_TRUE(fs::exists(folder / "lexivar.exe"));
    // The package asks for the product to start when the user says so.
    ASSERT_EQ(m_started.size(), 1u);
    EXPECT_EQ(m_started[0], W(folder / "lexivar.exe"));
}

TEST_F(MainWndTest, CustomFolderGetsAProductFolderOfItsOwn) {
    CMainWnd wnd(m_settings, m_env);
    wnd.Create(0, L"Lexivar", toolkit::ws::OverlappedWindow, 0);
    auto* edit = static_cast<toolkit::Edit*>(Control(wnd, L"installDirEdit")->GetInterface(L"Edit"));
    const std::wstring defaultDir = edit->GetText();
    struct Case {
        std::wstring typed, expected;
    };
    const Case cases[] = {
        {defaultDir, defaultDir},
        {defaultDir + L"/", defaultDir},
        {L"/tmp/x y/Apps", L"/tmp/x y/Apps/Lexivar"},
        {L"/tmp/x y/Apps/", L"/tmp/x y/Apps/Lexivar"},
    };
    for (const Case& c : cases) {
        edit->SetText(c.typed);
        EXPECT_EQ(wnd.GetCustomInstallDir(), c.expected) << Platform::WideToUtf8(c.typed);
    }
    // Typing says at once where the product goes, so that a chosen ".../Lexivar"
    // is seen to become ".../Lexivar/Lexivar".
    edit->SetText(L"/tmp/Lexivar");
    wnd.GetPaintManager().SendNotify(edit, L"textchanged");  // as typing does
    EXPECT_EQ(TextOf(wnd, L"installDirHint"), L"将安装到：/tmp/Lexivar/Lexivar");
}

// The custom page says that usage statistics are sent, with the box ticked;
// unticking it tells whoever sends them. Off by the user's own earlier no
// the box is unticked and may be ticked again; off from outside (publisher,
// command line, DO_NOT_TRACK) it could not be, and a line says so instead.
TEST_F(MainWndTest, UsageStatisticsBoxSaysWhatIsSentAndTakesTheUsersNo) {
    struct Case {
        bool on, changeable;
    };
    for (const Case& c : {Case{true, true}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(std::to_string(c.on) + std::to_string(c.changeable));
        m_settings.UsageStatistics = c.on;
        m_settings.UsageStatisticsChangeable = c.changeable;
        std::vector<bool> told;
        m_env.usageStatisticsChanged = [&told](bool on) { told.push_back(on); };
        CMainWnd wnd(m_settings, m_env);
        wnd.Create(0, L"Lexivar", toolkit::ws::OverlappedWindow, 0);
        auto* box = static_cast<toolkit::CheckBox*>(Control(wnd, L"usageStatsCb")->GetInterface(L"CheckBox"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetCheck(), c.on);
        EXPECT_EQ(box->IsVisible(), c.changeable);
        EXPECT_EQ(Control(wnd, L"usageStatsOffLbl")->IsVisible(), !c.changeable);
        EXPECT_EQ(box->GetText(), L"发送匿名使用统计，帮助改进 Lexivar");
        if (!c.changeable) continue;
        box->SetCheck(!c.on);  // as a click does
        box->SetCheck(c.on);
        EXPECT_EQ(told, (std::vector<bool>{!c.on, c.on}));
    }
}

namespace {

void LeavePageTwoAndClose(CMainWnd& wnd) {
    static_cast<toolkit::TabLayout*>(Control(wnd, L"mainTabLt")->GetInterface(L"TabLayout"))
        ->SelectItem(0, true);
    wnd.Close(1);
}

void Send(CMainWnd& wnd, int32_t code, double value = 0.0, const wchar_t* text = L"") {
    wnd.OnInstallerEvent({code, value, text});
}

}  // namespace

// Each refusal says what is wrong, and a folder that is not absolute is
// refused (or, under "~", expanded) before anything is created.
TEST_F(MainWndTest, RefusedFoldersShowTheirPromptAndStayOnThePage) {
    const fs::path blocker = ScratchDir("mainwnd-blocked") / "file";
    WriteFile(blocker, "not a folder");
    const fs::path small = ScratchDir("mainwnd-small");
    struct Case {
        const char* what;
        std::wstring folder;
        uint64_t freeBytes;
        const char* locale;
        std::wstring expectedText;
    };
    const Case cases[] = {
        {"uncreatable folder", W(blocker), 1ull << 40, "zh_CN.UTF-8", L"无效路径"},
        {"too little space", W(small), (1ull << 30) - 1, "zh_CN.UTF-8",
         L"磁盘空间不足，安装位置至少需要 1 GB 可用空间"},
        {"too little space, in English", W(ScratchDir("mainwnd-small2")), 0, "en_US.UTF-8",
         L"Not enough disk space: the installation folder needs at least 1 GB free."},
        {"relative folder, in English", L"stray apps", 1ull << 40, "en_US.UTF-8",
         L"Please enter the full path of the installation folder (beginning with / or ~/)."},
        {"folder under ~", L"~/tilde apps", 0, "zh_CN.UTF-8",
         L"磁盘空间不足，安装位置至少需要 1 GB 可用空间"},
        // Characters no installation folder may hold, each named in the box.
        {"a quote", W(kHome / "a\" -adminact=true \""), 1ull << 40, "zh_CN.UTF-8",
         L"安装路径中含有双引号（\"），请选择其他文件夹"},
        {"a line break, in English", W(kHome / "line\nbreak"), 1ull << 40, "en_US.UTF-8",
         L"The folder name contains a line break. Please choose another folder."},
        {"a tab, in Traditional Chinese", W(kHome / "tab\there"), 1ull << 40, "zh_TW.UTF-8",
         L"安裝路徑中含有定位字元，請選擇其他資料夾"},
        {"a control character, in English", W(kHome / "escape\x1b"), 1ull << 40, "en_US.UTF-8",
         L"The folder name contains a control character (code 27). Please choose another folder."},
    };
    std::vector<std::wstring> asked;  // the folders whose free space was looked at
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        toolkit::ClearLanguageTexts();
        m_env.desktopLocale = c.locale;
        m_env.freeBytes = [&c, &asked](const std::wstring& folder) {
            asked.push_back(folder);
            return c.freeBytes;
        };
        CMainWnd wnd(m_settings, m_env);
        std::wstring shown = L"<no box>";
        Driver driver;
        driver.Then([&] { Click(wnd, L"customeBtn"); })
            .When([&] { return Page(wnd) == 1; },
                  [&] {
                      static_cast<toolkit::Edit*>(Control(wnd, L"installDirEdit")->GetInterface(L"Edit"))
                          ->SetText(c.folder);
                      Click(wnd, L"customeInstallBtn");
                  })
            .OnBox(L"MessageBox2Wnd",
                   [&](toolkit::Window& box) {
                       shown = TextOf(box, L"textLbl");
                       Click(box, L"closebtn");
                   })
            .When([&] { return NewestWindow() == &wnd; },
                  [&] {
                      EXPECT_EQ(Page(wnd), 1);
                      EXPECT_TRUE(Control(wnd, L"customeInstallBtn")->IsEnabled());
                      wnd.Close(1);
                  });
        Run(wnd);
        EXPECT_EQ(shown, c.expectedText);
        EXPECT_EQ(m_downloadStarts, 0);
    }
    EXPECT_FALSE(fs::exists("stray apps")) << "a relative folder was made in the working folder";
    // "~" is the home folder; the folders made for the refused installation go again.
    EXPECT_NE(std::find(asked.begin(), asked.end(), W(kHome / "tilde apps" / "Lexivar")), asked.end());
    EXPECT_FALSE(fs::exists(kHome / "tilde apps"));
    EXPECT_TRUE(fs::is_directory(small));  // there before: it stays
    EXPECT_FALSE(fs::exists(small / "Lexivar"));
    for (const char* refused : {"a\" -adminact=true \"", "line\nbreak", "tab\there", "escape\x1b"})
        EXPECT_FALSE(fs::exists(kHome / refused)) << "made before the refusal";
}

TEST_F(MainWndTest, DownloadScaleSharesTheBar) {
    UseIdleDownloader();
    struct Case {
        double scale;
        int download;  // after a download event of 0.5
        int install;   // after the first install event of 0.0
    };
    const Case cases[] = {{0.7, 35, 74}, {0.5, 25, 57}, {0.0, 0, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        m_settings.DownloadScale = c.scale;
        CMainWnd wnd(m_settings, m_env);
        Driver driver;
        driver.Then([&] { Click(wnd, L"defaultInstallBtn"); })
            .When([&] { return Page(wnd) == 2; },
                  [&] {
                      wnd.OnInstallerEvent({DL_CODE_PROGRESS, 0.5, L""});
                      EXPECT_EQ(Bar(wnd), c.download);
                      wnd.OnInstallerEvent({IST_CODE_PROGRESS, 0.0, L""});
                      EXPECT_EQ(Bar(wnd), c.install);
                      LeavePageTwoAndClose(wnd);
                  });
        Run(wnd);
        EXPECT_TRUE(driver.Done());
    }
}

TEST_F(MainWndTest, InstalledCopyAtStartUp) {
    UseIdleDownloader();
    enum class Answer { Install, Open, Close, None };
    struct Case {
        const char* what;
        Answer answer;  // which button of the prompt is clicked
        bool insNew;
        const wchar_t* running;
        bool installs;
        bool opensProduct;
    };
    const Case cases[] = {
        {"install latest", Answer::Install, false, L"", true, false},
        {"open the product", Answer::Open, false, L"", false, true},
        {"close the prompt", Answer::Close, false, L"", false, false},
        {"-insnew=true", Answer::None, true, L"", true, false},
        {"product running", Answer::None, false, L"lexivar.exe", false, false},
        {"record of a folder without the product", Answer::None, false, L"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path installed = RecordInstalledCopy();
        const bool stale = c.answer == Answer::None && !c.insNew && !*c.running;
        if (stale) fs::remove(installed / "lexivar.exe");
        m_settings.InsNew = c.insNew;
        m_running = c.running;
        m_started.clear();
        m_downloadStarts = 0;
        CMainWnd wnd(m_settings, m_env);
        std::wstring runningText;
        Driver driver;
        if (c.answer != Answer::None) {
            const wchar_t* button = c.answer == Answer::Install ? L"okBtn"
                                    : c.answer == Answer::Open  ? L"cancelBtn"
                                                                : L"closebtn";
            driver.OnBox(L"InstalledPathTipWnd", [button](toolkit::Window& box) { Click(box, button); });
        }
        if (*c.running)
            driver.OnBox(L"InstalledPathTipWnd", [&](toolkit::Window& box) {
                runningText = TextOf(box, L"textLbl");
                Click(box, L"cancelBtn");  // "关闭"
            });
        if (c.installs)
            driver.When([&] { return NewestWindow() == &wnd && Page(wnd) == 2; },
                        [&] { LeavePageTwoAndClose(wnd); });
        if (stale)
            driver.Then([&] {
                EXPECT_EQ(NewestWindow(), &wnd) << "a prompt for a product that is gone";
                wnd.Close(1);
            });
        Run(wnd);
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(m_downloadStarts, c.installs ? 1 : 0);
        if (c.installs) {
            EXPECT_EQ(wnd.GetInstallDir(), W(installed));
        }
        EXPECT_EQ(m_started.size(), c.opensProduct ? 1u : 0u);
        if (c.opensProduct && !m_started.empty()) {
            EXPECT_EQ(m_started[0], W(installed / "lexivar.exe"));
        }
        if (*c.running) {
            EXPECT_EQ(runningText, ui_text::kProductRunningWait.builtIn);
        }
    }
}

TEST(InstallProgressText, WordingAndPatterns) {
    toolkit::ClearLanguageTexts();
    struct Case {
        std::wstring pattern;
        double seconds;
        int percent;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"", 0.0, 35, L"正在安装中:35%，请稍候..."},
        {L"", 60.5, 35, L"正在安装中:35%，请耐心等待..."},
        {L"%d%% done", 0.0, 7, L"7% done"},
        {L"%s%n", 0.0, 7, L"正在安装中:7%，请稍候..."},  // never handed to a formatter
    };
    for (const Case& c : cases) EXPECT_EQ(ProgressText(c.pattern, c.seconds, c.percent), c.expected);
}

// The real package behind a signature of another publisher, or a valid
// statement of an older release than the one recorded here: the user is told
// which in their language, the product is not installed and nothing is
// recorded; the usage events get the reason. The next failure is the
// network's again.
TEST_F(MainWndTest, PackageWithAForeignSignatureOrAnOlderReleaseIsRefused) {
    struct Case {
        const char* tag;
        std::function<std::string(const std::string& package)> sign;
        std::string recorded;  // the installed version on record, "" for none
        std::wstring box;
        bool older;
    };
    const Case cases[] = {
        {"foreign",
         [](const std::string& package) {
             return lexivar::test::SignatureFor(package, lexivar::test::NewSigningKey());
         },
         "",
         L"The package failed its signature check. Please try again; if this keeps happening, something on "
         L"the way is altering the download.",
         false},
        {"older",
         [](const std::string& package) { return lexivar::test::StatementFor(package, "Lexivar", "1.7.9"); },
         "1.8.0",
         L"The server offered an older Lexivar than the one installed here, so nothing was installed. Try "
         L"again later, or get the latest installer from the Lexivar website.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        fs::remove_all(kHome / "config");
        if (!c.recorded.empty()) {
            ASSERT_TRUE(WriteInstalledVersion(c.recorded));
        }
        const std::string name = std::string("mainwnd-refused-") + c.tag;
        const fs::path www = ScratchDir(name);
        std::string md5 = ReadFile(fs::path(LEXIVAR_BUILD_DIR) / "package" / "package.md5");
        md5.resize(32);
        const std::string packagePath = "/download_silent/" + md5 + "/LexivarSetup.exe";
        fs::create_directories((www / packagePath.substr(1)).parent_path());
        const std::string package = ReadFile(fs::path(LEXIVAR_BUILD_DIR) / "package" / "LexivarSetup.exe");
        WriteFile(www / packagePath.substr(1), package);
        WriteFile(www / (packagePath.substr(1) + ".sig"), c.sign(package));
        lexivar::test::NginxServer nginx(
            {www, ScratchDir(name + "-nginx"), {{lexivar::test::kPackageRoute, packagePath}}});
        m_settings.DownloadUrl = Utils::ToWide(nginx.Url(lexivar::test::kPackageRoute), Utils::kCodePageUtf8);
        m_env.desktopLocale = "en_US.UTF-8";
        const fs::path folder = ScratchDir(name + "-folder") / "Lexivar";
        m_env.defaultInstallDir = [&folder] { return W(folder); };
        std::vector<std::wstring> reasons;
        m_env.reports.reportFailureReason = [&](const InstallerEventRecord& record, bool isDownload,
                                                const AbMap&) {
            if (isDownload) reasons.push_back(record.text);
        };

        CMainWnd wnd(m_settings, m_env);
        std::wstring shown = L"<no box>";
        // A foreign signature offers to fetch the package again, which the
        // second box shows was done; an older release offers nothing.
        const wchar_t* layout = c.older ? L"MessageBox2Wnd" : L"InstalledPathTipWnd";
        Driver driver;
        driver.Then([&] { Click(wnd, L"defaultInstallBtn"); });
        if (!c.older)
            driver
                .OnBox(layout,
                       [&](toolkit::Window& box) {
                           shown = TextOf(box, L"textLbl");
                           EXPECT_EQ(TextOf(box, L"okBtn"), L"Retry");
                           EXPECT_EQ(TextOf(box, L"cancelBtn"), L"Close");
                           Click(box, L"okBtn");
                       })
                .When([&] { return NewestWindow() == &wnd; }, [] {});
        driver
            .OnBox(layout,
                   [&](toolkit::Window& box) {
                       if (c.older) shown = TextOf(box, L"textLbl");
                       EXPECT_EQ(TextOf(box, L"textLbl"), c.box);
                       Click(box, L"closebtn");
                   })
            .When([&] { return NewestWindow() == &wnd; },
                  [&] {
                      EXPECT_EQ(Page(wnd), 0);
                      Send(wnd, DL_CODE_START, 1.0);
                      Send(wnd, DL_CODE_FAIL, 7.0, L"LibCurl");
                  })
            .OnBox(L"NetworkTipWnd", [](toolkit::Window& box) { Click(box, L"cancelBtn"); })
            .When([&] { return NewestWindow() == &wnd; }, [&] { wnd.Close(1); });
        Run(wnd);
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(shown, c.box);
        ASSERT_FALSE(reasons.empty());
        EXPECT_TRUE(package_signature::IsFailureMessage(reasons.back()))
            << Utils::ToNarrow(reasons.back(), 65001);
        EXPECT_EQ(package_signature::IsOlderPackageMessage(reasons.back()), c.older);
        EXPECT_FALSE(fs::exists(folder / "__Package_Lexivar.exe"));
        EXPECT_FALSE(fs::exists(folder / "lexivar.exe"));
        EXPECT_FALSE(fs::exists(folder / "set.ini"));
        EXPECT_EQ(RegValue(L"InstallPath"), L"<none>");
        EXPECT_EQ(ReadInstalledVersion(), c.recorded);
    }
}

TEST_F(MainWndTest, ProgressNeverFallsBackAndFailuresResetOnlyLateBars) {
    UseIdleDownloader();
    CMainWnd wnd(m_settings, m_env);
    struct Step {
        int32_t code;
        double value;
        int bar;
    };
    // DownloadScale 0.7: the download fills 70%, each install report moves on by at least 15% of the rest.
    const Step steps[] = {{DL_CODE_PROGRESS, 0.5, 35},    {IST_CODE_PROGRESS, 0.0, 74},
                          {IST_CODE_PROGRESS, 0.5, 85},   {IST_CODE_PROGRESS, 0.2, 89},
                          {IST_CODE_PROGRESS, 37.5, 100}, {IST_CODE_PROGRESS, NAN, 100}};
    Driver driver;
    driver.Then([&] { Click(wnd, L"defaultInstallBtn"); })
        .When([&] { return Page(wnd) == 2; },
              [&] {
                  for (const Step& s : steps) {
                      Send(wnd, s.code, s.value);
                      EXPECT_EQ(Bar(wnd), s.bar) << s.code << " " << s.value;
                  }
                  EXPECT_EQ(TextOf(wnd, L"progressLb"), L"正在安装中:100%，请稍候...");
                  Send(wnd, IST_CODE_FAIL, 0.0, L"");
              })
        .OnBox(L"MessageBox2Wnd",
               [&](toolkit::Window& box) {
                   EXPECT_EQ(TextOf(box, L"textLbl"), L"安装失败");
                   Click(box, L"closebtn");
               })
        .When([&] { return NewestWindow() == &wnd; },
              [&] {
                  EXPECT_EQ(Page(wnd), 0);
                  EXPECT_EQ(Bar(wnd), 0);
                  EXPECT_EQ(TextOf(wnd, L"progressLb"), L"正在安装中:0%，请稍候...");
                  Click(wnd, L"defaultInstallBtn");
              })
        .When([&] { return Page(wnd) == 2; },
              [&] {
                  Send(wnd, DL_CODE_PROGRESS, 0.5);
                  Send(wnd, IST_CODE_FAIL, 0.0, L"磁盘已满");
              })
        .OnBox(L"MessageBox2Wnd",
               [&](toolkit::Window& box) {
                   EXPECT_EQ(TextOf(box, L"textLbl"), L"磁盘已满");
                   Click(box, L"closebtn");
               })
        .When([&] { return NewestWindow() == &wnd; },
              [&] {
                  EXPECT_EQ(Bar(wnd), 35);  // below 70: left as it was
                  EXPECT_EQ(TextOf(wnd, L"progressLb"), L"正在下载：35%");
                  wnd.Close(1);
              });
    Run(wnd);
    EXPECT_TRUE(driver.Done());
}

// A busy server's wait is told on the progress page until progress resumes;
// a server that refuses the package for good gets its own box with the
// status, not the network box, and the window goes back to where the user began.
TEST_F(MainWndTest, BusyServerAndRefusedPackageAreTold) {
    UseIdleDownloader();
    CMainWnd wnd(m_settings, m_env);
    std::wstring refusal = L"<no box>";
    Driver driver;
    driver.Then([&] { Click(wnd, L"defaultInstallBtn"); })
        .When([&] { return Page(wnd) == 2; },
              [&] {
                  Send(wnd, DL_CODE_WAITING, 2.4);
                  EXPECT_EQ(TextOf(wnd, L"progressLb"), L"服务器繁忙，3 秒后重试...");
                  Send(wnd, DL_CODE_PROGRESS, 0.5);
                  EXPECT_EQ(TextOf(wnd, L"progressLb"), L"正在下载：35%");
                  Send(wnd, DL_CODE_FAIL, 404.0, L"LibCurl");
              })
        .OnBox(L"MessageBox2Wnd",
               [&](toolkit::Window& box) {
                   refusal = TextOf(box, L"textLbl");
                   Click(box, L"closebtn");
               })
        .When([&] { return NewestWindow() == &wnd; },
              [&] {
                  EXPECT_EQ(Page(wnd), 0);
                  wnd.Close(1);
              });
    Run(wnd);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(refusal, L"服务器拒绝了下载请求（HTTP 404），请稍后再试或联系客服");
}

// A failed download says what went wrong and what the user can do, from the
// cause its events give: a full disk (with the package's folder, its size and
// the space there is), a folder that takes no file, no network, a server that
// cannot be reached or answers with an error, a package that failed its
// checks. A cause the window cannot tell keeps the network box's own words.
TEST_F(MainWndTest, DownloadFailuresSayWhatToDo) {
    UseIdleDownloader();
    m_env.desktopLocale = "en_US.UTF-8";
    std::atomic<uint64_t> freeBytes{uint64_t{8} << 30};
    // The package is written in a folder of its own in the private temporary
    // folder: that is the folder the box names and whose space it tells.
    std::mutex askedLock;
    std::wstring asked;
    m_env.freeBytes = [&](const std::wstring& where) {
        std::lock_guard lock(askedLock);
        asked = where;
        return freeBytes.load();
    };
    const std::wstring folder = L"<the package's folder>";
    struct Case {
        const char* what;
        std::vector<Event> events;  // after the download's start
        uint64_t freeAfter;
        std::wstring box;
    };
    const Case cases[] = {
        {"full disk",
         {{DL_CODE_MESSAGE, 5.5 * 1048576, download_report::kWriteFailureMessage},
          {DL_CODE_FAIL, 23.0, L"LibCurl"}},
         3 << 20,
         L"There is not enough free space in " + folder +
             L" to download the package: it needs 5.5 MB, and 3.0 MB is free. Please free some space, then "
             L"try "
             L"again."},
        {"unwritable folder with room to spare",
         {{DL_CODE_MESSAGE, 5.5 * 1048576, download_report::kWriteFailureMessage},
          {DL_CODE_FAIL, static_cast<double>(url_download::kAccessDenied), L"URLDownloadToFile"}},
         uint64_t{8} << 30,
         L"The package could not be saved in " + folder +
             L". Please check that the folder can be written to and has free space, then try again."},
        {"name that does not resolve",
         {{DL_CODE_FAIL, 6.0, L"LibCurl"}},
         uint64_t{8} << 30,
         L"This computer seems to have no network connection (the download server's name could not be "
         L"found). "
         L"Please check the connection, then try again."},
        {"refused connection",
         {{DL_CODE_FAIL, 7.0, L"LibCurl"}},
         uint64_t{8} << 30,
         L"The download server cannot be reached or answered with an error. Please try again later."},
        {"server error",
         {{DL_CODE_FAIL, 22.0, L"LibCurl"}},
         uint64_t{8} << 30,
         L"The download server cannot be reached or answered with an error. Please try again later."},
        {"MD5 wrong twice",
         {{DL_CODE_MESSAGE, 0.0, L"curl文件md5校验失败"},
          {DL_CODE_START, 1.0, L""},
          {DL_CODE_MESSAGE, 0.0, L"curl文件md5校验失败"},
          {DL_CODE_FAIL, 0.0, L"LibCurl"}},
         uint64_t{8} << 30,
         L"The downloaded package failed its checks. Please try again; if this keeps happening, something on "
         L"the "
         L"way is altering the download."},
        {"downloader without a thread",
         {{DL_CODE_FAIL, 1.0, L""}},
         uint64_t{8} << 30,
         L"The network connection is poor. Please try again when it is stable."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freeBytes = uint64_t{8} << 30;
        CMainWnd wnd(m_settings, m_env);
        std::wstring shown = L"<no box>";
        Driver driver;
        driver.Then([&] { Click(wnd, L"defaultInstallBtn"); })
            .When([&] { return Page(wnd) == 2; },
                  [&] {
                      Send(wnd, DL_CODE_START, 1.0);
                      freeBytes = c.freeAfter;
                      for (const Event& e : c.events) Send(wnd, e.code, e.value, e.text.c_str());
                  })
            .OnBox(L"NetworkTipWnd",
                   [&](toolkit::Window& box) {
                       shown = TextOf(box, L"textLbl");
                       Click(box, L"cancelBtn");
                   })
            .When([&] { return NewestWindow() == &wnd; }, [&] { wnd.Close(1); });
        Run(wnd);
        EXPECT_TRUE(driver.Done());
        std::wstring expected = c.box;
        if (const size_t at = expected.find(folder); at != std::wstring::npos) {
            std::lock_guard lock(askedLock);
            EXPECT_EQ(asked.rfind(W(fs::path(std::getenv("TMPDIR"))), 0), 0u) << W(asked);
            expected.replace(at, folder.size(), asked);
        }
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(MainWndTest, DownloadRetryKeepsTheChoicesOfTheStartPage) {
    UseIdleDownloader();
    CMainWnd wnd(m_settings, m_env);
    const std::wstring chosen = W(ScratchDir("mainwnd-retry") / "Apps");
    auto failDownload = [&] { Send(wnd, DL_CODE_FAIL, 0.0, L""); };
    Driver driver;
    driver.Then([&] { Click(wnd, L"customeBtn"); })
        .When([&] { return Page(wnd) == 1; },
              [&] {
                  static_cast<toolkit::Edit*>(Control(wnd, L"installDirEdit")->GetInterface(L"Edit"))
                      ->SetText(chosen);
                  Click(wnd, L"customeInstallBtn");
              })
        .When([&] { return Page(wnd) == 2; }, failDownload)
        .OnBox(L"NetworkTipWnd", [](toolkit::Window& box) { Click(box, L"okBtn"); })  // 重新安装
        .When([&] { return NewestWindow() == &wnd && m_downloadStarts == 2; },
              [&] {
                  EXPECT_EQ(Page(wnd), 2);
                  EXPECT_EQ(wnd.GetInstallDir(), chosen + L"/Lexivar");
                  failDownload();
              })
        .OnBox(L"NetworkTipWnd", [](toolkit::Window& box) { Click(box, L"cancelBtn"); })  // 稍后再试
        .When([&] { return NewestWindow() == &wnd; },
              [&] {
                  EXPECT_EQ(Page(wnd), 1);
                  EXPECT_EQ(wnd.GetStartPage(), 1);
                  wnd.Close(1);  // no installed copy: "try later" leaves the window open
              });
    Run(wnd);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(m_downloadStarts, 2);
}

// Each downloader gives up on a server that keeps failing (the system-style
// one after its three attempts) with one network box; the user's retry there
// downloads again from the real server, and the real package then installs to
// the finished page.
TEST_F(MainWndTest, EveryDownloaderInstallsAfterTheUsersRetry) {
    const fs::path folder = kHome / "opt" / "Lexivar";
    const auto package = std::make_shared<const std::string>(
        ReadFile(fs::path(LEXIVAR_BUILD_DIR) / "package" / "LexivarSetup.exe"));
    const std::string path = "/download_silent/" + lexivar::test::Md5Hex(*package) + "/LexivarSetup.exe";
    m_env.adjustController = [](DownloadInstallerEnvironment& e) {
        e.downloadOptions.retry.base = std::chrono::milliseconds(0);
    };
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE("type " + std::to_string(type));
        fs::remove_all(kHome / "config");
        fs::remove_all(folder);
        lexivar::test::FaultServer server;
        lexivar::test::FaultRoute failing = lexivar::test::Serve(package);
        failing.failTimes = type == 2 ? 3 : 1000;
        server.Route(path, failing);
        server.Route(
            path + ".sig",
            lexivar::test::Serve(std::make_shared<const std::string>(lexivar::test::SignatureFor(*package))));
        m_settings.DownloadUrl = Utils::ToWide(server.Url(path), Utils::kCodePageUtf8);
        m_settings.DownloadType = type;
        CMainWnd wnd(m_settings, m_env);
        int networkBoxes = 0;
        size_t failedGets = 0;
        Driver driver;
        driver.Then([&] { Click(wnd, L"defaultInstallBtn"); })
            .OnBox(L"NetworkTipWnd",
                   [&](toolkit::Window& box) {
                       ++networkBoxes;
                       failedGets = server.Requests("GET", path).size();
                       server.Route(path, lexivar::test::Serve(package));  // the network is back
                       Click(box, L"okBtn");                               // 重新安装
                   })
            // A second box, or a retry that did nothing, never gets here.
            .When([&] { return NewestWindow() == &wnd && Page(wnd) == 3; }, [&] { Click(wnd, L"closebtn"); });
        Run(wnd);
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(networkBoxes, 1);
        if (type == 2) {
            EXPECT_EQ(failedGets, 3u);
        } else {
            EXPECT_GT(failedGets, 1u);  // the downloader's own retries came first
        }
        EXPECT_GT(server.Requests("GET", path).size(), failedGets);
        EXPECT_EQ(RegValue(L"InstallPath"), W(folder));
        EXPECT_TRUE(fs::exists(folder / "lexivar.exe"));
        EXPECT_FALSE(fs::exists(folder / "__Package_Lexivar.exe"));
    }
}

// A retry whose network check fails goes back to the page the user began on,
// where the window can be used and closed again.
TEST_F(MainWndTest, RetryThatCannotStartReturnsToTheStartPage) {
    UseIdleDownloader();
    m_settings.IsCheckNet = true;
    std::atomic<int> checks{0};
    m_env.checkNetwork = [&checks]() -> uint32_t { return ++checks == 1 ? 0u : 0x10000u; };  // then offline
    CMainWnd wnd(m_settings, m_env);
    std::wstring networkText;
    Driver driver;
    driver.Then([&] { Click(wnd, L"defaultInstallBtn"); })
        .When([&] { return Page(wnd) == 2; }, [&] { Send(wnd, DL_CODE_FAIL, 28.0, L"LibCurl"); })
        .OnBox(L"NetworkTipWnd", [](toolkit::Window& box) { Click(box, L"okBtn"); })  // 重新安装
        .When([&] { return checks == 2 && NewestWindow() != &wnd; },
              [&] {
                  networkText = TextOf(*NewestWindow(), L"textLbl");
                  Click(*NewestWindow(), L"cancelBtn");  // 稍后再试
              })
        .When([&] { return NewestWindow() == &wnd && Page(wnd) != 2; },
              [&] {
                  EXPECT_EQ(Page(wnd), 0);
                  wnd.Close(1);
              });
    Run(wnd);
    EXPECT_TRUE(driver.Done());
    EXPECT_FALSE(wnd.IsWindow()) << "the window could not be closed after the failed retry";
    EXPECT_EQ(networkText, L"当前网络环境较差，请在网络通畅时进行安装");
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(m_downloadStarts, 1);
}

// Without a thread to spare the network check runs on the window's own
// thread: an offline result is still shown, and the window stays usable.
TEST_F(MainWndTest, NetworkCheckWithoutAThread) {
    UseIdleDownloader();
    m_settings.IsCheckNet = true;
    m_env.checkNetwork = []() -> uint32_t { return 0x10000u; };  // offline
    const fs::path apps = ScratchDir("mainwnd-no-thread");
    fs::permissions(apps, fs::perms::all);  // the limited user's default folder
    m_env.defaultInstallDir = [apps] { return W(apps / "Lexivar"); };
    {
        // The text library starts a thread of its own once, for its fonts.
        CMainWnd warmUp(m_settings, m_env);
        Driver driver;
        driver.Then([&] { warmUp.Close(1); });
        Run(warmUp);
    }
    const int result = lexivar::test::RunWithThreadLimit(0, [&] {
        CMainWnd wnd(m_settings, m_env);
        std::wstring text;
        int page = -1;
        Driver driver(std::chrono::seconds(20));
        driver.Then([&] { Click(wnd, L"defaultInstallBtn"); })
            .OnBox(L"NetworkTipWnd",
                   [&](toolkit::Window& box) {
                       text = TextOf(box, L"textLbl");
                       Click(box, L"closebtn");
                   })
            .When([&] { return NewestWindow() == &wnd; },
                  [&] {
                      page = Page(wnd);
                      wnd.Close(1);
                  });
        Run(wnd);
        std::cerr << "page " << page << ", " << m_downloadStarts << " downloads, box "
                  << Utils::ToNarrow(text, Utils::kCodePageUtf8) << "\n";
        return driver.Done() && !wnd.IsWindow() && page == 0 && m_downloadStarts == 0 &&
                       text == L"当前网络环境较差，请在网络通畅时进行安装"
                   ? 0
                   : 1;
    });
    if (result == lexivar::test::kNoThreadLimit) GTEST_SKIP() << "threads cannot be held back here";
    EXPECT_EQ(result, 0);
}

// Clicks while a network check or an installation is under way start nothing.
TEST_F(MainWndTest, SecondInstallClickStartsNothing) {
    UseIdleDownloader();
    m_settings.IsCheckNet = true;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> checks{0};
    m_env.checkNetwork = [&]() -> uint32_t {
        ++checks;
        // Bounded, so that a window that waits for this check cannot hang the test.
        std::unique_lock lock(mutex);
        released.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        return 0;
    };
    CMainWnd wnd(m_settings, m_env);
    Driver driver;
    driver.Then([&] { Click(wnd, L"defaultInstallBtn"); })
        .When([&] { return checks == 1; },
              [&] {
                  Click(wnd, L"defaultInstallBtn");
                  Click(wnd, L"defaultInstallBtn");
              })
        .Then([&] {
            std::lock_guard lock(mutex);
            release = true;
            released.notify_all();
        })
        .When([&] { return Page(wnd) == 2 && m_downloadStarts == 1; },
              [&] { EXPECT_FALSE(wnd.StartInstall(W(kHome / "opt" / "Lexivar"), true, true)); })
        .Then([&] { LeavePageTwoAndClose(wnd); });
    Run(wnd);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(m_downloadStarts, 1);
}

// An update started while the product runs downloads first, then waits for
// the product on a worker: the window goes on working, says what it waits for
// and may still be closed, and the old version is removed only once the
// product has ended.
TEST_F(MainWndTest, UpdateWaitsForTheProductWithoutBlockingTheWindow) {
    const fs::path installed = RecordInstalledCopy();
    PlaceScriptedChild(installed / "uninst.ep", {});  // prints nothing, exits 0
    const fs::path temp = ScratchDir("mainwnd-update-temp");
    m_settings.InsNew = true;
    for (bool closeWhileWaiting : {false, true}) {
        SCOPED_TRACE(closeWhileWaiting ? "closed while waiting" : "product ends");
        fs::remove(temp / "Lexivar_un_asa.exe.args");
        std::atomic<bool> productRuns{true};
        UseDownloadsThatSucceed({"out State=Success\\n"}, [&](DownloadInstallerEnvironment& e) {
            e.findProcess = [&productRuns](const std::wstring& name) -> uint32_t {
                return name == L"lexivar.exe" && productRuns ? 4242 : 0;
            };
            e.tempFolder = [temp] { return W(temp); };
        });
        {
            CMainWnd wnd(m_settings, m_env);
            int idleTurns = 0;
            Driver driver;
            driver
                .When(
                    [&] { return Page(wnd) == 2 && TextOf(wnd, L"progressLb") == L"正在等待Lexivar退出..."; },
                    [] {})
                // The window thread is free: these steps run while the product still runs.
                .When([&] { return ++idleTurns == 20; },
                      [&] {
                          EXPECT_TRUE(RecordedArguments(temp / "Lexivar_un_asa.exe").empty());
                          if (closeWhileWaiting)
                              wnd.Close(1);
                          else
                              productRuns = false;
                      });
            if (!closeWhileWaiting) driver.When([&] { return Page(wnd) == 3; }, [&] { wnd.Close(1); });
            Run(wnd);
            EXPECT_TRUE(driver.Done());
            EXPECT_FALSE(wnd.IsWindow());
        }
        // The window and its controller are gone.
        EXPECT_EQ(RecordedArguments(temp / "Lexivar_un_asa.exe").empty(), closeWhileWaiting);
        EXPECT_FALSE(fs::exists(installed / "__Package_Lexivar.exe"));
    }
}

// The old version's uninstaller fails after the new package was downloaded:
// the box says so and offers the retry, which uses the kept package; "later"
// instead returns to the start page and leaves no package behind.
TEST_F(MainWndTest, FailedUninstallationOffersTheRetry) {
    const fs::path installed = RecordInstalledCopy();
    const fs::path temp = ScratchDir("mainwnd-uninstall-temp");
    // The copy the controller runs reads its script beside itself.
    const auto placeUninstaller = [&](const std::string& line) {
        PlaceScriptedChild(installed / "uninst.ep", {line});
        fs::copy_file(installed / "uninst.ep.script", temp / "Lexivar_un_asa.exe.script",
                      fs::copy_options::overwrite_existing);
    };
    for (bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "retry" : "later");
        RecordInstalledCopy();
        placeUninstaller("out Error=busy\\n");
        UseDownloadsThatSucceed({"out State=Success\\n"}, [temp](DownloadInstallerEnvironment& e) {
            e.tempFolder = [temp] { return W(temp); };
        });
        CMainWnd wnd(m_settings, m_env);
        std::wstring boxText;
        Driver driver;
        driver.OnBox(L"InstalledPathTipWnd", [](toolkit::Window& box) { Click(box, L"okBtn"); })
            .OnBox(L"NetworkTipWnd", [&](toolkit::Window& box) {
                boxText = TextOf(box, L"textLbl");
                ASSERT_NE(m_lastDownloader, nullptr);
                EXPECT_TRUE(fs::exists(m_lastDownloader->Target()));
                if (retry) placeUninstaller("out State=Success\\n");
                Click(box, retry ? L"okBtn" : L"cancelBtn");
            });
        if (retry)
            driver.When([&] { return NewestWindow() == &wnd && Page(wnd) == 3; }, [&] { wnd.Close(1); });
        else
            driver.When([&] { return NewestWindow() == &wnd && Page(wnd) == 0; }, [&] { wnd.Close(1); });
        Run(wnd);
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(boxText, L"旧版本未能卸载，新版本已下载好，是否重新安装？");
        ASSERT_NE(m_lastDownloader, nullptr);
        EXPECT_EQ(m_lastDownloader->Started(), 1u);  // the retry downloaded nothing
        EXPECT_FALSE(fs::exists(m_lastDownloader->Target()));
    }
}

// A package installer that crashes, exits with an error status or hides its
// failure behind an unknown code page fails with one box, in the interface
// language (the package's own Error= text as it is), and nothing of the
// installation is recorded.
TEST_F(MainWndTest, FailedPackageInstallersRecordNothing) {
    struct Case {
        const char* what;
        std::vector<std::string> script;
        std::wstring box;
        std::wstring english;
    };
    const Case cases[] = {
        {"killed by SIGSEGV",
         {"out Progress=0.3\\n", "signal 11"},
         L"安装包被信号 SIGSEGV 终止",
         L"The installation package was stopped by signal SIGSEGV."},
        {"exit 3 without a final line",
         {"out Progress=0.3\\n", "exit 3"},
         L"安装包异常退出，退出码 3",
         L"The installation package ended unexpectedly (exit code 3)."},
        {"unknown code page, then Error=",
         {"out Encode=12345\\nError=磁盘已满\\n"},
         L"磁盘已满",
         L"磁盘已满"},
        {"unknown code page, then State=Fail",
         {"out Encode=12345\\nState=Fail\\n"},
         L"安装包安装失败",
         L"The installation package reported that the installation failed."},
    };
    const fs::path folder = kHome / "opt" / "Lexivar";
    for (int run = 0; run < 8; ++run) {
        const Case& c = cases[run % 4];
        const bool english = run >= 4;
        SCOPED_TRACE(std::string(c.what) + (english ? " (English)" : ""));
        m_env.desktopLocale = english ? "en_US.UTF-8" : "zh_CN.UTF-8";
        fs::remove_all(kHome / "config");
        fs::remove_all(kHome / "data");
        fs::remove_all(folder);
        m_env.adjustController = [&c](DownloadInstallerEnvironment& e) {
            e.makeDownloader = [&c](int32_t, StatusCallback callback, const std::wstring&,
                                    const std::wstring& path) {
                const std::vector<Event> ok = {{1001, 1.0, L""}, {1003, 0.0, L"LibCurl"}};
                return std::make_unique<ScriptedDownloader>(std::move(callback), path,
                                                            std::vector<std::vector<Event>>{ok}, c.script);
            };
        };
        CMainWnd wnd(m_settings, m_env);
        std::vector<std::wstring> boxes;
        Driver driver;
        driver.Then([&] { Click(wnd, L"defaultInstallBtn"); })
            .OnBox(L"MessageBox2Wnd",
                   [&](toolkit::Window& box) {
                       boxes.push_back(TextOf(box, L"textLbl"));
                       Click(box, L"closebtn");
                   })
            .When([&] { return NewestWindow() == &wnd && Page(wnd) == 0; }, [&] { wnd.Close(1); });
        Run(wnd);
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(boxes, std::vector<std::wstring>{english ? c.english : c.box});
        EXPECT_EQ(RegValue(L"InstallPath"), L"<none>");
        EXPECT_FALSE(fs::exists(folder / "set.ini"));
        EXPECT_FALSE(fs::exists(kHome / "data" / "ZeRinData" / "Lexivar" / "ZRAnalytics.ini"));
        EXPECT_FALSE(fs::exists(folder / "__Package_Lexivar.exe"));
    }
}

TEST_F(MainWndTest, ClosingRules) {
    UseIdleDownloader();
    {
        SCOPED_TRACE("pages 0 and 2");
        CMainWnd wnd(m_settings, m_env);
        Driver driver;
        driver.Then([&] { Click(wnd, L"closebtn"); })
            .OnBox(L"ExitTipWnd", [](toolkit::Window& box) { Click(box, L"cancelBtn"); })  // 否
            .When([&] { return NewestWindow() == &wnd; }, [&] { Click(wnd, L"defaultInstallBtn"); })
            .When([&] { return Page(wnd) == 2; }, [&] { wnd.Close(1); })
            .Then([&] {
                EXPECT_TRUE(wnd.IsWindow()) << "closed during the installation";
                Send(wnd, IST_CODE_FAIL);
            })
            .OnBox(L"MessageBox2Wnd", [](toolkit::Window& box) { Click(box, L"closebtn"); })
            .When([&] { return NewestWindow() == &wnd; }, [&] { Click(wnd, L"closebtn"); })
            .OnBox(L"ExitTipWnd", [](toolkit::Window& box) { Click(box, L"okBtn"); });  // 是
        Run(wnd);
        EXPECT_TRUE(driver.Done());
        EXPECT_FALSE(wnd.IsWindow());
    }
    for (bool closeDelaySent : {false, true}) {
        SCOPED_TRACE(closeDelaySent ? "finish-close delay sent" : "no finish-close delay");
        fs::remove_all(kHome / "config");  // the first round recorded an installation
        CMainWnd wnd(m_settings, m_env);
        bool openAfterTenMinutes = false;
        Driver driver;
        driver.Then([&] { Click(wnd, L"defaultInstallBtn"); })
            .When([&] { return Page(wnd) == 2; },
                  [&] {
                      if (closeDelaySent) Send(wnd, IST_INFO_FINISH_CLOSE_DETENTION, 5000.0);
                      Send(wnd, IST_CODE_SUCCESS, 1.0);
                      EXPECT_EQ(Page(wnd), 3);
                      Backend().Advance(10 * 60 * 1000);
                  })
            .Then([] {})  // the timers that are due now fire here
            .Then([&] {
                openAfterTenMinutes = true;
                Click(wnd, L"closebtn");  // page 3: no question asked
            });
        Run(wnd);
        EXPECT_EQ(openAfterTenMinutes, !closeDelaySent);
        EXPECT_FALSE(wnd.IsWindow());
    }
}

namespace {

void PressKey(toolkit::Window& w, uint32_t message, uint32_t key) {
    toolkit::MessageLoop::Instance().Post(w.GetHWND(), message, key, 0);
}

}  // namespace

// Close and Alt+F4 during the download ask whether to stop it. "No" and
// Escape leave it running; "Yes" ends it, removes its files and the folders
// made for it (never the one that was there before), reports the quit and
// closes. Once the package installer has its turn, neither asks, and the
// close button is gone while minimise stays.
TEST_F(MainWndTest, StoppingTheDownloadLeavesNothingBehind) {
    UseIdleDownloader();
    std::vector<std::wstring> tasks;
    m_env.reports.reportTaskEvent = [&](const std::wstring& name, const AbMap&, const std::wstring&, float) {
        tasks.push_back(name);
    };
    const fs::path existing = kHome / "stop-existing";
    struct Case {
        const char* what;
        std::function<void(CMainWnd&)> close;
    };
    const Case cases[] = {
        {"close button", [](CMainWnd& w) { Click(w, L"closebtn"); }},
        {"Alt+F4", [](CMainWnd& w) { PressKey(w, toolkit::wm::SysKeyDown, toolkit::kKeyF4); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tasks.clear();
        fs::remove_all(existing);
        fs::create_directories(existing);
        WriteFile(existing / "keep.txt", "the user's");
        m_env.defaultInstallDir = [&] { return W(existing / "made" / "Lexivar"); };
        CMainWnd wnd(m_settings, m_env);
        fs::path staging;
        std::wstring question;
        Driver driver;
        driver.Then([&] { Click(wnd, L"defaultInstallBtn"); })
            .When([&] { return Page(wnd) == 2; },
                  [&] {
                      EXPECT_TRUE(fs::is_directory(existing / "made" / "Lexivar"));
                      const fs::path package = Utils::Narrow(wnd.GetController()->GetPackagePath());
                      staging = package.parent_path();
                      WriteFile(fs::path(package.string() + "_0"), "part of a package");
                      Send(wnd, DL_CODE_START, 1.0);
                      c.close(wnd);
                  })
            .OnBox(L"ExitTipWnd",
                   [&](toolkit::Window& box) {
                       question = TextOf(box, L"textLbl");
                       PressKey(box, toolkit::wm::KeyDown, toolkit::kKeyEscape);
                   })
            .When([&] { return NewestWindow() == &wnd; }, [&] { c.close(wnd); })
            .OnBox(L"ExitTipWnd", [](toolkit::Window& box) { Click(box, L"cancelBtn"); })  // 否
            .When([&] { return NewestWindow() == &wnd; },
                  [&] {
                      EXPECT_EQ(Page(wnd), 2);
                      EXPECT_TRUE(tasks.empty() || tasks.back() != L"下载中退出");
                      EXPECT_EQ(fs::directory_iterator(staging) == fs::directory_iterator(), false);
                      c.close(wnd);
                  })
            .OnBox(L"ExitTipWnd", [](toolkit::Window& box) { Click(box, L"okBtn"); });  // 是
        Run(wnd);
        EXPECT_TRUE(driver.Done());
        EXPECT_FALSE(wnd.IsWindow());
        EXPECT_EQ(question, L"确定要停止下载吗？");
        EXPECT_FALSE(fs::exists(staging)) << staging;
        EXPECT_FALSE(fs::exists(existing / "made"));
        EXPECT_EQ(ReadFile(existing / "keep.txt"), "the user's");
        EXPECT_EQ(std::count(tasks.begin(), tasks.end(), L"下载中退出"), 1);
    }
    m_env.reports = {};

    SCOPED_TRACE("package installer's turn");
    CMainWnd wnd(m_settings, m_env);
    Driver driver;
    driver.Then([&] { Click(wnd, L"defaultInstallBtn"); })
        .When([&] { return Page(wnd) == 2; },
              [&] {
                  Send(wnd, DL_CODE_START, 1.0);
                  EXPECT_TRUE(Control(wnd, L"closebtn")->IsVisible());
                  Send(wnd, DL_CODE_SUCCESS, 1.0);
                  Send(wnd, IST_CODE_START);
                  EXPECT_FALSE(Control(wnd, L"closebtn")->IsVisible());
                  EXPECT_TRUE(Control(wnd, L"minbtn")->IsVisible());
                  PressKey(wnd, toolkit::wm::SysKeyDown, toolkit::kKeyF4);
              })
        .Then([&] {
            EXPECT_EQ(NewestWindow(), &wnd) << "asked during the installation";
            LeavePageTwoAndClose(wnd);
        });
    Run(wnd);
    EXPECT_TRUE(driver.Done());
}

// Escape answers as the close button does in every box the installer shows:
// never the first answer, nor a second one that acts (opening the product).
TEST_F(MainWndTest, EscapeAnswersNoInEveryBox) {
    for (const wchar_t* layout : {L"ExitTipWnd.xml", L"MessageBox1Wnd.xml", L"MessageBox2Wnd.xml",
                                  L"NetworkTipWnd.xml", L"InstalledPathTipWnd.xml"}) {
        SCOPED_TRACE(Platform::WideToUtf8(layout));
        Driver driver;
        driver.When([] { return NewestWindow() != nullptr; },
                    [] { PressKey(*NewestWindow(), toolkit::wm::KeyDown, toolkit::kKeyEscape); });
        EXPECT_EQ(CMessageBoxWnd::ShowModalBox(WindowDescriptor::ForLayout(layout), 0, L"text", L"caption"),
                  2);
        EXPECT_TRUE(driver.Done());
    }
}

namespace {

// A folder dialog the test answers; it also ends when the window stops it.
class ScriptedFolderDialog {
public:
    FolderBrowse::Browser Browser() {
        return [this](const FolderBrowse::Question& question, std::stop_token stop) {
            std::unique_lock lock(m_mutex);
            ++m_opened;
            m_question = question;
            m_answered.wait(lock, stop, [this] { return m_answer.has_value(); });
            if (stop.stop_requested()) ++m_stopped;
            auto answer = std::exchange(m_answer, std::nullopt);
            return FolderBrowse::Answer{true, answer ? *answer : std::nullopt};
        };
    }
    void Answer(std::optional<std::wstring> folder) {
        std::lock_guard lock(m_mutex);
        m_answer = std::move(folder);
        m_answered.notify_all();
    }
    int Opened() {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }
    bool AnswerTaken() {
        std::lock_guard lock(m_mutex);
        return !m_answer;
    }

    std::mutex m_mutex;
    std::condition_variable_any m_answered;
    std::optional<std::optional<std::wstring>> m_answer;
    int m_opened = 0;
    int m_stopped = 0;
    FolderBrowse::Question m_question;
};

std::wstring EditText(CMainWnd& wnd) { return TextOf(wnd, L"installDirEdit"); }

}  // namespace

TEST_F(MainWndTest, FolderButtonAsksWithoutBlockingTheWindow) {
    ScriptedFolderDialog dialog;
    m_env.browseFolder = dialog.Browser();
    {
        CMainWnd wnd(m_settings, m_env);
        std::wstring defaultDir;
        Driver driver;
        driver.Then([&] { Click(wnd, L"customeBtn"); })
            .When([&] { return Page(wnd) == 1; },
                  [&] {
                      defaultDir = EditText(wnd);
                      Click(wnd, L"chDirBtn");
                      Click(wnd, L"chDirBtn");  // the open dialog keeps the question
                  })
            .When([&] { return dialog.Opened() == 1; }, [&] { Click(wnd, L"backBtn"); })
            // The window goes on working while the dialog is open.
            .When([&] { return Page(wnd) == 0; }, [&] { Click(wnd, L"customeBtn"); })
            .When([&] { return Page(wnd) == 1; }, [&] { dialog.Answer(std::wstring(L"/tmp/x y/Apps")); })
            .When([&] { return EditText(wnd) == L"/tmp/x y/Apps"; }, [&] { Click(wnd, L"chDirBtn"); })
            .When([&] { return dialog.Opened() == 2; }, [&] { dialog.Answer(std::nullopt); })  // cancel
            // Clicks until the window has taken the cancel and opens a new dialog.
            .When(
                [&] {
                    if (dialog.Opened() == 3) return true;
                    if (dialog.AnswerTaken()) Click(wnd, L"chDirBtn");
                    return false;
                },
                [&] {
                    EXPECT_EQ(EditText(wnd), L"/tmp/x y/Apps") << "a cancel changed the folder";
                    wnd.Close(1);  // with the third dialog still open
                });
        Run(wnd);
        EXPECT_TRUE(driver.Done());
        EXPECT_NE(defaultDir, L"/tmp/x y/Apps");
    }
    EXPECT_EQ(dialog.m_question.title, L"选择一个文件夹");
    EXPECT_EQ(dialog.m_question.startFolder, L"/tmp/x y/Apps") << "the dialog opens where the field points";
    EXPECT_EQ(dialog.m_stopped, 1) << "the window left a dialog open behind it";
}

// With no folder dialog on the desktop the button cannot help: the line under
// the field says the folder can be typed, and the field gets the keyboard.
TEST_F(MainWndTest, WithoutAFolderDialogTheFieldSaysItCanBeTyped) {
    m_env.browseFolder = [](const FolderBrowse::Question&, std::stop_token) {
        return FolderBrowse::Answer{};
    };
    CMainWnd wnd(m_settings, m_env);
    std::wstring before, hint, focused;
    Driver driver;
    driver.Then([&] { Click(wnd, L"customeBtn"); })
        .When([&] { return Page(wnd) == 1; },
              [&] {
                  before = TextOf(wnd, L"installDirHint");
                  Click(wnd, L"chDirBtn");
              })
        .When([&] { return TextOf(wnd, L"installDirHint") != before; },
              [&] {
                  hint = TextOf(wnd, L"installDirHint");
                  toolkit::Control* c = wnd.GetPaintManager().GetFocus();
                  focused = c ? c->GetName() : L"";
                  wnd.Close(1);
              });
    Run(wnd);
    ASSERT_TRUE(driver.Done());
    EXPECT_EQ(before, L"将安装到：" + W(kHome / "opt" / "Lexivar"));
    EXPECT_EQ(hint, LocalText(ui_text::kFolderTypedHint));
    EXPECT_EQ(focused, L"installDirEdit");
}

TEST_F(MainWndTest, FolderButtonUsesTheDesktopChooser) {
    const fs::path bin = ScratchDir("mainwnd-chooser-bin");
    lexivar::test::WriteScript(bin / "zenity", "printf '/tmp/x y/Apps\\n'");
    lexivar::test::ScopedEnv path("PATH", bin.string());
    lexivar::test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (bin / "no-bus").string());
    CMainWnd wnd(m_settings, m_env);  // the system's own folder dialog
    Driver driver;
    driver.Then([&] { Click(wnd, L"customeBtn"); })
        .When([&] { return Page(wnd) == 1; }, [&] { Click(wnd, L"chDirBtn"); })
        .When([&] { return EditText(wnd) == L"/tmp/x y/Apps"; }, [&] { wnd.Close(1); });
    Run(wnd);
    EXPECT_TRUE(driver.Done());
}

// The whole window works from the keyboard: the install button has it at
// the start, marked by the focus ring before any key is pressed; Tab and
// Shift+Tab go round the shown controls in reading order (Back before the
// fields, the fields before Install), Space presses, and Enter in the folder
// field presses the page's default button.
TEST_F(MainWndTest, KeyboardGoesRoundTheControlsInReadingOrder) {
    UseIdleDownloader();
    CMainWnd wnd(m_settings, m_env);
    auto& loop = toolkit::MessageLoop::Instance();
    auto key = [&](uint32_t k, unsigned state = 0) {
        loop.Post(wnd.GetHWND(), toolkit::wm::KeyDown, k | (uintptr_t{state} << 32), 0);
    };
    auto focus = [&] {
        toolkit::Control* c = wnd.GetPaintManager().GetFocus();
        return c ? c->GetName() : L"<none>";
    };
    std::vector<std::wstring> page0, page1, back;
    uint32_t unmarked = 0, marked = 0;
    // Just inside the install button's left edge, where the ring's white goes over the blue.
    auto pixel = [&] {
        const auto& r = Control(wnd, L"defaultInstallBtn")->GetPos();
        return wnd.GetSurface()->Pixel(r.left + 3, (r.top + r.bottom) / 2);
    };
    bool dsBefore = false;
    Driver driver;
    driver
        .When([&] { return !wnd.NeedsPaint(); },
              [&] {
                  EXPECT_EQ(focus(), L"defaultInstallBtn");
                  marked = pixel();
                  key(toolkit::kKeyTab);
              })
        .When([&] { return !wnd.NeedsPaint(); },
              [&] {
                  unmarked = pixel();
                  page0.push_back(focus());
                  key(toolkit::kKeyTab);
              })
        .Then([&] {
            page0.push_back(focus());
            key(toolkit::kKeyTab);
        })
        .Then([&] {
            page0.push_back(focus());
            key(toolkit::kKeyTab);
        })
        .Then([&] {
            page0.push_back(focus());  // round once
            for (int i = 0; i < 3; ++i) key(toolkit::kKeyTab, toolkit::kStateShift);
            key(toolkit::kKeySpace);  // on "customeBtn": the custom page
        })
        .When([&] { return Page(wnd) == 1; },
              [&] {
                  for (int i = 0; i < 9; ++i) {
                      page1.push_back(focus());
                      wnd.GetPaintManager().MoveFocus(true);
                  }
                  back.push_back(focus());
                  key(toolkit::kKeyTab, toolkit::kStateShift);
              })
        .Then([&] {
            back.push_back(focus());
            while (focus() != L"createDSCb") wnd.GetPaintManager().MoveFocus(true);
            dsBefore = static_cast<toolkit::CheckBox*>(Control(wnd, L"createDSCb"))->GetCheck();
            key(toolkit::kKeySpace);
        })
        .Then([&] {
            wnd.GetPaintManager().SetFocus(Control(wnd, L"installDirEdit"));
            key(toolkit::kKeyReturn);  // the field leaves Enter to the page's install button
        })
        .When([&] { return Page(wnd) == 2; }, [&] { LeavePageTwoAndClose(wnd); });
    Run(wnd);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(marked, 0xFFFFFFFFu) << "no focus ring at the start";
    EXPECT_NE(unmarked, marked) << "the ring stayed behind";
    EXPECT_EQ(page0,
              (std::vector<std::wstring>{L"customeBtn", L"minbtn", L"closebtn", L"defaultInstallBtn"}));
    EXPECT_EQ(page1, (std::vector<std::wstring>{L"customeInstallBtn", L"backBtn", L"minbtn", L"closebtn",
                                                L"installDirEdit", L"chDirBtn", L"createDSCb", L"createQSCb",
                                                L"usageStatsCb"}));
    EXPECT_EQ(back, (std::vector<std::wstring>{L"customeInstallBtn", L"usageStatsCb"}));
    EXPECT_NE(static_cast<toolkit::CheckBox*>(Control(wnd, L"createDSCb"))->GetCheck(), dsBefore);
    EXPECT_EQ(m_downloadStarts, 1);
}

// The product in use is waited for: the box goes on by itself once it has
// ended, "Retry" looks again, "Close" gives up. Given up at start-up, where
// the box is all the user sees (and the taskbar names it after the
// installer), that ends the installer; given up at an install click, the
// window stays where it was, and a later click installs.
TEST_F(MainWndTest, ProductInUseIsWaitedForUntilItEndsOrTheUserGivesUp) {
    UseIdleDownloader();
    enum class Step { ItEnds, RetryThenClose, CloseAtInstall };
    const struct {
        const char* what;
        Step step;
        bool installedCopy;
    } cases[] = {
        {"it ends while the box is open", Step::ItEnds, true},
        {"Retry while it runs, then Close", Step::RetryThenClose, true},
        {"Close at an install click", Step::CloseAtInstall, false},
    };
    const std::wstring updateQuestion = L"检测到计算机中已存在此软件，是否为您更新为最新版本？";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(kHome / "config");
        if (c.installedCopy) RecordInstalledCopy();
        m_running = L"lexivar.exe";
        m_downloadStarts = 0;
        CMainWnd wnd(m_settings, m_env);
        std::vector<std::wstring> titles;
        toolkit::WindowHandle first = 0;
        auto runningBox = [&] {
            toolkit::Window* w = NewestWindow();
            return w && w != &wnd && TextOf(*w, L"textLbl") == ui_text::kProductRunningWait.builtIn;
        };
        Driver driver;
        if (c.step == Step::CloseAtInstall) driver.Then([&] { Click(wnd, L"defaultInstallBtn"); });
        driver.When(runningBox, [&] {
            toolkit::Window& box = *NewestWindow();
            first = box.GetHWND();
            titles.push_back(box.GetTitle());
            EXPECT_EQ(TextOf(box, L"okBtn"), L"重试");
            EXPECT_EQ(TextOf(box, L"cancelBtn"), L"关闭");
            if (c.step == Step::ItEnds) {
                std::lock_guard lock(m_mutex);
                m_running.clear();
            } else {
                Click(box, c.step == Step::RetryThenClose ? L"okBtn" : L"cancelBtn");
            }
        });
        if (c.step == Step::ItEnds)
            driver.WhenTimeRuns(
                [&] {
                    return NewestWindow() != &wnd && TextOf(*NewestWindow(), L"textLbl") == updateQuestion;
                },
                [&] { Click(*NewestWindow(), L"closebtn"); });
        if (c.step == Step::RetryThenClose)
            driver.When([&] { return runningBox() && NewestWindow()->GetHWND() != first; },
                        [&] { Click(*NewestWindow(), L"cancelBtn"); });
        if (c.step == Step::CloseAtInstall)
            driver
                .When([&] { return NewestWindow() == &wnd; },
                      [&] {
                          EXPECT_EQ(Page(wnd), 0);
                          std::lock_guard lock(m_mutex);
                          m_running.clear();
                      })
                .Then([&] { Click(wnd, L"defaultInstallBtn"); })
                .When([&] { return Page(wnd) == 2; }, [&] { LeavePageTwoAndClose(wnd); });
        Run(wnd);
        EXPECT_TRUE(driver.Done());
        EXPECT_FALSE(wnd.IsWindow());
        EXPECT_EQ(m_downloadStarts, c.step == Step::CloseAtInstall ? 1 : 0);
        ASSERT_FALSE(titles.empty());
        EXPECT_EQ(titles[0], c.installedCopy ? L"Lexivar 安装程序" : L"消息框");
    }
    m_running.clear();
    fs::remove_all(kHome / "config");
}

// A folder this user cannot write into says so, naming it, and offers to
// choose another: that answer opens the folder choice on the custom page,
// Close leaves the user where they were; neither leaves a folder behind.
TEST_F(MainWndTest, FolderThatCannotBeWrittenOffersAnother) {
    UseIdleDownloader();
    const fs::path folder = ScratchDir("mainwnd-unwritable") / "Lexivar";
    m_env.defaultInstallDir = [folder] { return W(folder); };
    m_env.canWriteInto = [folder](const std::wstring& f) { return f != W(folder); };
    for (const wchar_t* answer : {L"okBtn", L"cancelBtn"}) {
        SCOPED_TRACE(Platform::WideToUtf8(answer));
        ScriptedFolderDialog dialog;
        m_env.browseFolder = dialog.Browser();
        const bool chooses = std::wstring(answer) == L"okBtn";
        CMainWnd wnd(m_settings, m_env);
        std::wstring text, ok, title;
        Driver driver;
        driver.Then([&] { Click(wnd, L"defaultInstallBtn"); })
            .OnBox(L"InstalledPathTipWnd",
                   [&](toolkit::Window& box) {
                       text = TextOf(box, L"textLbl");
                       ok = TextOf(box, L"okBtn");
                       title = box.GetTitle();
                       Click(box, answer);
                   })
            .When([&] { return NewestWindow() == &wnd && Page(wnd) == (chooses ? 1 : 0); },
                  [&] {
                      EXPECT_FALSE(fs::exists(folder));
                      if (!chooses) wnd.Close(1);
                  });
        if (chooses) driver.When([&] { return dialog.Opened() == 1; }, [&] { wnd.Close(1); });
        Run(wnd);
        EXPECT_TRUE(driver.Done());
        EXPECT_EQ(text, L"没有权限写入 " + W(folder) + L"，请选择其他文件夹。");
        EXPECT_EQ(ok, L"选择其他文件夹");
        EXPECT_EQ(title, L"消息框");
        EXPECT_EQ(dialog.Opened(), chooses ? 1 : 0);
        EXPECT_EQ(m_downloadStarts, 0);
    }
}

// Offline at the install click: the box has its icon and a retry, which
// checks the connection again and, now online, installs.
TEST_F(MainWndTest, OfflineBoxRetriesTheCheck) {
    UseIdleDownloader();
    m_settings.IsCheckNet = true;
    std::atomic<int> checks{0};
    m_env.checkNetwork = [&checks]() -> uint32_t { return ++checks == 1 ? 0x10000u : 0u; };  // then online
    CMainWnd wnd(m_settings, m_env);
    std::wstring text;
    Driver driver;
    driver.Then([&] { Click(wnd, L"defaultInstallBtn"); })
        .OnBox(L"NetworkTipWnd",
               [&](toolkit::Window& box) {
                   text = TextOf(box, L"textLbl");
                   Click(box, L"okBtn");
               })
        .When([&] { return Page(wnd) == 2 && m_downloadStarts == 1; }, [&] { LeavePageTwoAndClose(wnd); });
    Run(wnd);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(text, ui_text::kPoorNetwork.builtIn);
    EXPECT_EQ(checks, 2);
}

// The window is the installer's, named in its language (never the product's
// bare name), and its first page names the version it installs and who
// publishes it.
TEST_F(MainWndTest, WindowIsNamedAfterTheInstallerAndNamesTheVersion) {
    const struct {
        const char* locale;
        const wchar_t* version;
        const wchar_t* title;
        const wchar_t* info;
    } cases[] = {
        {"en_US.UTF-8", L"2.4.1", L"Lexivar Setup", L"Version 2.4.1 · Publisher: ZeRinSoft"},
        {"zh_CN.UTF-8", L"", L"Lexivar 安装程序", L"最新版本 · 发行商：ZeRinSoft"},
        {"zh_TW.UTF-8", L"2.4.1", L"Lexivar 安裝程式", L"版本 2.4.1 · 發行商：ZeRinSoft"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        m_env.desktopLocale = c.locale;
        m_settings.DlAppVersion = c.version;
        CMainWnd wnd(m_settings, m_env);
        Driver driver;
        driver.Then([&] {
            EXPECT_EQ(wnd.GetTitle(), c.title);
            EXPECT_EQ(TextOf(wnd, L"productInfoLbl"), c.info);
            wnd.Close(1);
        });
        Run(wnd);
        EXPECT_TRUE(driver.Done());
    }
}
