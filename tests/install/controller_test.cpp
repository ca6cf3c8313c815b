// The controller chaining the real runners with a scripted downloader.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>

#include "child_fixture.h"
#if !defined(_WIN32)
#include "common/child_process.h"
#endif
#include "common/test_files.h"
#include "common/wait.h"
#include "event_log.h"
#include "install/CDownloadInstaller.h"
#include "install/CInstaller.h"
#include "install/Records.h"
#include "platform/Process.h"
#include "platform/ProcessList.h"
#include "scripted_downloader.h"
#include "utils/Process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lexivar::test::WaitUntil;

namespace {

const std::vector<Event> kDownloadOk = {{1001, 1.0, L""}, {1002, 0.5, L""}, {1003, 0.0, L"LibCurl"}};
const std::vector<Event> kDownloadFails = {{1001, 1.0, L""}, {1004, 28.0, L"LibCurl"}};
const std::vector<std::string> kInstallOk = {"out Encode=UTF8\\nProgress=0.5\\nState=Success\\n"};

class ControllerTest : public testing::Test {
protected:
    void SetUp() override {
        m_dir = lexivar::test::ScratchDir(
            "controller " + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        m_folder = m_dir / "new place/Lexivar";
        // The private temporary folder, as Utils::GetTempFolder makes it.
        fs::create_directories(m_dir / "temp");
    }

    // A controller whose downloader plays `runs`; the package it "downloads" follows `packageScript`.
    std::unique_ptr<CDownloadInstaller> Make(std::vector<std::vector<Event>> runs,
                                             std::vector<std::string> packageScript = kInstallOk,
                                             bool insNew = false) {
        auto controller = std::make_unique<CDownloadInstaller>(m_log.Callback());
        controller->SetEnvironment(Environment(std::move(runs), std::move(packageScript), insNew));
        return controller;
    }

    DownloadInstallerEnvironment Environment(std::vector<std::vector<Event>> runs,
                                             std::vector<std::string> packageScript = kInstallOk,
                                             bool insNew = false) {
        DownloadInstallerEnvironment env;
        env.insNew = insNew;
        env.tempFolder = [this] { return (m_dir / "temp").wstring() + L"/"; };
        env.makeDownloader = [this, runs, packageScript](int32_t, StatusCallback cb, const std::wstring&,
                                                         const std::wstring& path) {
            ++m_downloadersMade;
            auto d = std::make_unique<ScriptedDownloader>(std::move(cb), path, runs, packageScript);
            m_downloader = d.get();
            m_downloadTargets.push_back(path);
            return d;
        };
        return env;
    }

    void Init(CDownloadInstaller& c, const std::wstring& previousUninstaller = L"") {
        InstallRequest request;
        request.downloadUrl = L"http://127.0.0.1/software/364";
        request.previousUninstaller = previousUninstaller;
        request.installFolder = m_folder.wstring();
        request.quickLaunch = false;
        request.consoleUserIsAdmin = false;
        request.processIsAdmin = false;
        request.installLanguage = L"en-US";
        c.Init(request);
    }

    fs::path PlacePreviousVersion(const std::vector<std::string>& script) {
        // In the system's own form: on Windows with "\\" only, as a record there names it.
        const fs::path uninst = (m_dir / "old version/uninst.ep").make_preferred();
        PlaceScriptedChild(uninst, script);
        fs::create_directories(m_dir / "temp");
        // The runner starts the copy, which reads its script beside itself.
        // (Removed first: the C++ library of the Windows build will not copy over a file.)
        fs::remove(m_dir / "temp/Lexivar_un_asa.exe.script");
        fs::copy_file(uninst.string() + ".script", m_dir / "temp/Lexivar_un_asa.exe.script");
        return uninst;
    }

    // Where the last downloader made was told to put the package.
    fs::path Package() const {
        return m_downloadTargets.empty() ? fs::path() : fs::path(m_downloadTargets.back());
    }

    fs::path m_dir;
    fs::path m_folder;
    EventLog m_log;
    int m_downloadersMade = 0;
    std::vector<std::wstring> m_downloadTargets;
    ScriptedDownloader* m_downloader = nullptr;
};

// Reports a successful download on the caller's thread (the file itself is
// of no interest to the tests that use it).
class InlineDownloader final : public CDownloader {
public:
    explicit InlineDownloader(StatusCallback callback) : m_callback(std::move(callback)) {}
    void Start() override {
        for (const Event& e : kDownloadOk) m_callback(e.code, e.value, e.text.c_str());
    }

private:
    StatusCallback m_callback;
};

// Whether a process runs the program at `program` (other tests on the
// machine may run programs of the same name).
bool Runs(const fs::path& program) {
#if defined(_WIN32)
    // No link names a process's program there: by its image name, which no
    // other test of this lock runs at the same time.
    return !Platform::FindProcessesByImageName(program.filename().string()).empty();
#else
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path() / "exe", ec) == program) return true;
    }
    return false;
#endif
}

bool HasUninstallEvents(const std::vector<int32_t>& codes) {
    return std::any_of(codes.begin(), codes.end(), [](int32_t c) { return c >= 5001 && c <= 5005; });
}

}  // namespace

TEST_F(ControllerTest, WithoutPreviousVersionDownloadsAndInstalls) {
    auto c = Make({kDownloadOk});
    Init(*c);
    c->Start();
    ASSERT_TRUE(m_log.WaitFor({2003, 2004}));
    c.reset();
    EXPECT_EQ(m_log.Codes(), (std::vector<int32_t>{1001, 1002, 1003, 2001, 2002, 2002, 2003}));
    EXPECT_TRUE(fs::is_directory(m_folder));
    EXPECT_FALSE(fs::exists(Package()));
    // Downloaded into a folder of its own in the private temporary folder,
    // never into the installation folder, which other accounts may write.
    EXPECT_EQ(Package().parent_path().parent_path(), m_dir / "temp");
    EXPECT_FALSE(fs::exists(m_folder / "__Package_Lexivar.exe"));
    // The package got the folder and choices of Init.
    const auto args = RecordedArguments(Package());
    EXPECT_NE(std::find(args.begin(), args.end(), "-inslang=en-US"), args.end());
    EXPECT_EQ(args.back(), "/D=" + m_folder.string());
}

// The previous version goes only once its replacement is downloaded and
// verified, and from a temporary copy of its uninstaller.
TEST_F(ControllerTest, PreviousVersionIsUninstalledAfterTheDownload) {
    const fs::path uninst = PlacePreviousVersion({"out Progress=0.5\\nState=Success\\n"});
    auto c = Make({kDownloadOk});
    Init(*c, uninst.wstring());
    c->Start();
    ASSERT_TRUE(m_log.WaitFor({2003, 2004}));
    EXPECT_EQ(m_downloader->Started(), 1u);  // the controller owns the downloader
    c.reset();
    EXPECT_EQ(m_log.Codes(),
              (std::vector<int32_t>{1001, 1002, 1003, 5002, 5002, 5003, 2001, 2002, 2002, 2003}));
    const auto args = RecordedArguments(m_dir / "temp/Lexivar_un_asa.exe");
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args.back(), "_?=" + (m_dir / "old version").make_preferred().string());
}

// A download that fails never reaches the installed version: its uninstaller
// does not run, and the partial package goes.
TEST_F(ControllerTest, FailedDownloadLeavesThePreviousVersionAlone) {
    const fs::path uninst = PlacePreviousVersion({"out State=Success\\n"});
    auto c = Make({kDownloadFails});
    Init(*c, uninst.wstring());
    c->Start();
    ASSERT_TRUE(m_log.WaitFor({1004}));
    c.reset();
    EXPECT_EQ(m_log.Codes(), (std::vector<int32_t>{1001, 1004}));
    EXPECT_TRUE(RecordedArguments(m_dir / "temp/Lexivar_un_asa.exe").empty());
    EXPECT_FALSE(fs::exists(Package()));
}

// An uninstaller that fails, or stays silent past its bound (and is then
// ended), stops the chain before the package installer; the verified package
// stays, and the retry uses it instead of downloading again. Given up
// instead, the package goes.
TEST_F(ControllerTest, FailedUninstallationKeepsThePackageForTheRetry) {
    const struct {
        const char* what;
        std::vector<std::string> script;
        int32_t code;
        const wchar_t* text;
    } cases[] = {
        {"State=Fail", {"out State=Fail\\n"}, 5005, L"安装包卸载失败"},
        {"Error=", {"out Error=busy\\n"}, 5005, L"busy"},
        {"silent", {"out Progress=0.1\\n", "sleep 60000", "mark"}, 5004, L"卸载程序无响应"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        m_log.Clear();
        const fs::path uninst = PlacePreviousVersion(k.script);
        auto c = Make({kDownloadOk});
        DownloadInstallerEnvironment env = Environment({kDownloadOk});
        env.uninstallSilence = 1s;
        c->SetEnvironment(env);
        Init(*c, uninst.wstring());
        const auto began = std::chrono::steady_clock::now();
        c->Start();
        ASSERT_TRUE(m_log.WaitFor({k.code}));
        EXPECT_LT(std::chrono::steady_clock::now() - began, 15s);
        EXPECT_EQ(m_log.Events().back(), (Event{k.code, 0.0, k.text}));
        if (k.code == 5004) {
            EXPECT_FALSE(Runs(m_dir / "temp/Lexivar_un_asa.exe")) << "the silent uninstaller runs on";
        }
        EXPECT_TRUE(fs::exists(Package()));

        // The retry: the old version's uninstaller now succeeds.
        PlacePreviousVersion({"out State=Success\\n"});
        c->Start();
        ASSERT_TRUE(m_log.WaitFor({2003, 2004}));
        EXPECT_EQ(m_downloader->Started(), 1u);
        EXPECT_EQ(m_log.Events().back(), (Event{2003, 0.0, L""}));
        c.reset();
        EXPECT_FALSE(fs::exists(Package()));
    }
    // Given up: nothing is left in the product's folder.
    const fs::path uninst = PlacePreviousVersion({"out State=Fail\\n"});
    auto c = Make({kDownloadOk});
    Init(*c, uninst.wstring());
    c->Start();
    ASSERT_TRUE(m_log.WaitFor({5005}));
    c->DiscardKeptPackage();
    EXPECT_FALSE(fs::exists(Package()));
}

// The wait for a running product happens on a worker: the caller (the window
// thread) gets control back at once and is told that the wait goes on.
TEST_F(ControllerTest, InsNewWaitsForTheRunningProductToEnd) {
    const fs::path uninst = PlacePreviousVersion({"out State=Success\\n"});
    const fs::path product = m_dir / "running/lexivar.exe";
    PlaceScriptedChild(product, {"sleep 60000"});
    Utils::Process running;
    running.m_errorPipe.Create();
    running.m_outputPipe.Create();
    running.m_inputPipe.Create();
    running.Launch(L"\"" + product.wstring() + L"\"");
    ASSERT_TRUE(WaitUntil([] { return FindProcessByName(L"lexivar.exe") != 0; }));

    auto c = Make({kDownloadOk}, kInstallOk, true);
    Init(*c, uninst.wstring());
    c->Start();
    ASSERT_TRUE(m_log.WaitFor({5006}));
    // The download goes on; nothing of the installed version is touched while it runs.
    EXPECT_EQ(m_log.Codes(), (std::vector<int32_t>{1001, 1002, 1003, 5006}));
    Platform::Terminate(running.m_processInformation.child);
    ASSERT_TRUE(m_log.WaitFor({2003, 2004}));
    c.reset();
    EXPECT_EQ(m_log.Codes(),
              (std::vector<int32_t>{1001, 1002, 1003, 5006, 5002, 5003, 2001, 2002, 2002, 2003}));
    running.Wait();
    running.CloseAll();
}

#if !defined(_WIN32)  // threads are held back through the process's limits, which Windows lacks
// A job that cannot get a thread of its own ends at once with its one
// failure, so that nobody waits for a run that never began.
TEST_F(ControllerTest, JobsWithoutAThreadEndAtOnceWithTheirFailure) {
    const fs::path uninst = PlacePreviousVersion({"out State=Success\\n"});
    struct Case {
        std::string what;
        std::function<void()> start;
        std::vector<Event> outcome;
    };
    std::unique_ptr<CDownloadInstaller> controller;
    std::unique_ptr<CInstaller> installer;
    auto download = [&](int type) {
        return [&, type] {
            controller = std::make_unique<CDownloadInstaller>(m_log.Callback());
            DownloadInstallerEnvironment env;
            env.downloadType = type;
            controller->SetEnvironment(env);
            Init(*controller);
            controller->Start();
        };
    };
    // The old version's uninstaller runs only after a download, which here
    // needs no thread of its own.
    auto uninstall = [&](bool insNew) {
        return [&, insNew] {
            controller = Make({}, kInstallOk, insNew);
            DownloadInstallerEnvironment env = Environment({}, kInstallOk, insNew);
            env.makeDownloader = [](int32_t, StatusCallback cb, const std::wstring&, const std::wstring&) {
                return std::make_unique<InlineDownloader>(std::move(cb));
            };
            controller->SetEnvironment(env);
            Init(*controller, uninst.wstring());
            controller->Start();
        };
    };
    const Case cases[] = {
        {"single-stream download", download(1), {{1004, 1.0, L""}}},
        {"system-style download", download(2), {{1004, 1.0, L""}}},
        {"two-part download", download(3), {{1004, 1.0, L""}}},
        {"old version's uninstaller",
         uninstall(false),
         {kDownloadOk[0], kDownloadOk[1], kDownloadOk[2], {5004, 2.0, L""}}},
        {"wait for the running product",
         uninstall(true),
         {kDownloadOk[0], kDownloadOk[1], kDownloadOk[2], {5004, 2.0, L""}}},
        {"package installer",
         [&] {
             installer =
                 std::make_unique<CInstaller>(m_log.Callback(), L"\"" + (m_dir / "p.exe").wstring() + L"\"",
                                              m_folder.wstring(), true, true, false);
             installer->Start();
         },
         {{2004, 2.0, L""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int result = lexivar::test::RunWithThreadLimit(0, [&] {
            c.start();
            // Reported before the start returned: nothing is left to wait for.
            const std::vector<Event> events = m_log.Events();
            for (const Event& e : events) std::cerr << e << "\n";
            return events == c.outcome ? 0 : 1;
        });
        if (result == lexivar::test::kNoThreadLimit) GTEST_SKIP() << "threads cannot be held back here";
        EXPECT_EQ(result, 0);
    }
}
#endif

// Destroying the controller (the window closing) ends a wait that may never end by itself.
TEST_F(ControllerTest, InsNewWaitEndsWithTheController) {
    const fs::path uninst = PlacePreviousVersion({"out State=Success\\n"});
    auto c = Make({kDownloadOk}, kInstallOk, true);
    DownloadInstallerEnvironment env = Environment({kDownloadOk}, kInstallOk, true);
    env.findProcess = [](const std::wstring&) -> uint32_t { return 4242; };  // the product never ends
    c->SetEnvironment(env);
    Init(*c, uninst.wstring());
    c->Start();
    ASSERT_TRUE(m_log.WaitFor({5006}));
    c.reset();
    EXPECT_EQ(m_log.Codes(), (std::vector<int32_t>{1001, 1002, 1003, 5006}));
    // The downloaded package had not reached the installer: it goes with the window.
    EXPECT_FALSE(fs::exists(Package()));
}

// After a failure the user picks another folder: the retry installs there,
// not into the first folder. The package is downloaded outside either.
TEST_F(ControllerTest, RetryInAnotherFolderUsesThatFolder) {
    auto c = Make({kDownloadFails, kDownloadOk});
    Init(*c);
    c->Start();
    ASSERT_TRUE(m_log.WaitFor({1004}));
    const fs::path first = m_folder;
    m_folder = m_dir / "other place/Lexivar";
    Init(*c);
    c->Start();
    ASSERT_TRUE(m_log.WaitFor({2003, 2004}));
    c.reset();
    EXPECT_EQ(m_log.Events().back(), (Event{2003, 0.0, L""}));
    const auto args = RecordedArguments(Package());
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args.back(), "/D=" + m_folder.string());
    EXPECT_FALSE(fs::exists(Package()));
    EXPECT_FALSE(fs::exists(first / "__Package_Lexivar.exe"));
    EXPECT_FALSE(fs::exists(m_folder / "__Package_Lexivar.exe"));
}

TEST_F(ControllerTest, DownloadFailureThenRetryReusesTheDownloader) {
    auto c = Make({kDownloadFails, kDownloadOk});
    Init(*c);
    c->Start();
    ASSERT_TRUE(m_log.WaitFor({1004}));
    // The partial package goes with the failure, before any retry.
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(Package()); }));
    c->Start();
    ASSERT_TRUE(m_log.WaitFor({2003, 2004}));
    c.reset();
    EXPECT_EQ(m_downloadersMade, 1);
    EXPECT_EQ(m_log.Codes(), (std::vector<int32_t>{1001, 1004, 1001, 1002, 1003, 2001, 2002, 2002, 2003}));
    EXPECT_FALSE(fs::exists(Package()));
}

TEST_F(ControllerTest, RetryRequestRestartsFromTheDownloadersOwnThread) {
    auto c = Make({{{1001, 1.0, L""}, {1005, 0.0, L"LibCurl"}}, kDownloadOk});
    Init(*c);
    c->Start();
    ASSERT_TRUE(m_log.WaitFor({2003, 2004}));
    c.reset();
    EXPECT_EQ(m_log.Codes(), (std::vector<int32_t>{1001, 1005, 1001, 1002, 1003, 2001, 2002, 2002, 2003}));
}

TEST_F(ControllerTest, InstallFailureDeletesThePackage) {
    auto c = Make({kDownloadOk}, {"out Error=" + InAnsiPage(L"磁盘已满") + "\\n"});
    Init(*c);
    c->Start();
    ASSERT_TRUE(m_log.WaitFor({2004}));
    c.reset();
    EXPECT_EQ(m_log.Events().back(), (Event{2004, 1000.0, L"磁盘已满"}));
    EXPECT_FALSE(fs::exists(Package()));
    EXPECT_FALSE(HasUninstallEvents(m_log.Codes()));
}

// A window that goes while the package installer runs stops following it and
// lets it finish on its own: nothing waits for it, nothing starts after it,
// and its writes to the output nobody reads any more do not end it halfway.
TEST_F(ControllerTest, GoingAwayLeavesARunningPackageInstallerToFinish) {
    const fs::path goOn = m_dir / "go-on";
    auto c =
        Make({kDownloadOk}, {"out InstPath=/x\\n", "wait " + goOn.string(), "out Progress=0.9\\n", "mark"});
    Init(*c);
    c->Start();
    ASSERT_TRUE(m_log.WaitFor({3000}));
    // The child goes on only when told to, after the controller is gone: a
    // controller that waited for it would have returned only after its wait
    // ran out, with the script finished.
    c.reset();
    EXPECT_EQ(m_log.Events().back().code, 3000);
    const fs::path done = Package().string() + ".done";
    EXPECT_FALSE(fs::exists(done));
    std::ofstream(goOn).put('\n');
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(done); }));
}

// A stop during the download removes what it wrote and every folder made for
// the installation (not the one they were made in); once the package
// installer has had its turn, a stop comes too late and changes nothing.
TEST_F(ControllerTest, StopDuringTheDownloadOnlyLeavesNothingBehind) {
    {
        SCOPED_TRACE("during the download");
        auto c = Make({{{1001, 1.0, L""}, {1002, 0.5, L""}}});  // a download that never ends
        Init(*c);
        c->Start();
        ASSERT_TRUE(m_log.WaitFor({1002}));
        ASSERT_TRUE(fs::is_directory(m_folder));
        lexivar::test::WriteFile(Package().string() + "_0", "part of a package");
        EXPECT_TRUE(c->StopDownload());
        EXPECT_FALSE(fs::exists(Package().parent_path()));
        EXPECT_FALSE(fs::exists(m_dir / "new place"));
        EXPECT_TRUE(fs::is_directory(m_dir / "temp"));
    }
    {
        SCOPED_TRACE("after the installation");
        auto c = Make({kDownloadOk});
        Init(*c);
        c->Start();
        ASSERT_TRUE(m_log.WaitFor({2003, 2004}));
        EXPECT_FALSE(c->StopDownload());
        EXPECT_TRUE(fs::is_directory(m_folder));
    }
}
