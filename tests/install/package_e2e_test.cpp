// The demo package end to end: served by nginx, downloaded, installed into a
// folder with blanks by the controller, then removed by its own uninstaller.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/nginx_server.h"
#include "common/test_files.h"
#include "event_log.h"
#include "install/CDownloadInstaller.h"
#include "utils/scoped_env.h"

namespace fs = std::filesystem;

TEST(DemoPackage, DownloadedInstalledAndUninstalled) {
    // Everything the run makes lives under one scratch folder; HOME and the desktop variable point
    // into it, so the desktop entry checked later lands there too.
    const fs::path dir = lexivar::test::ScratchDir("demo-package");
    lexivar::test::ScopedEnv home("HOME", (dir / "home").string());
    lexivar::test::ScopedEnv desktop("XDG_DESKTOP_DIR", (dir / "home/Desktop").string());
    const fs::path www = fs::path(LEXIVAR_BUILD_DIR) / "package/www";
    // Only the first 32 characters are the digest; the rest of the file is dropped.
    const std::string md5 =
        lexivar::test::ReadFile(fs::path(LEXIVAR_BUILD_DIR) / "package/package.md5").substr(0, 32);
    // The server's own folder has a blank and a quote in its name, as a user's home may.
    lexivar::test::NginxServer nginx({www,
                                      dir / "nginx \"work\" files",
                                      {{"/software/364", "/download_silent/" + md5 + "/LexivarSetup.exe"}}});

    const fs::path folder = dir / "my apps/Lexivar";
    EventLog log;
    {
        // The controller lives in its own block so it is destroyed before the log is read, and the
        // log, which its callback points at, outlives it.
        CDownloadInstaller controller(log.Callback());
        DownloadInstallerEnvironment env;
        // The temp folder is named with a trailing slash and is made here; the environment only
        // says where it is.
        env.tempFolder = [&] { return (dir / "temp").wstring() + L"/"; };
        fs::create_directories(dir / "temp");
        controller.SetEnvironment(env);
        const std::string url = nginx.Url("/software/364");
        InstallRequest request;
        // The URL is ASCII, so widening it byte by byte keeps it intact.
        request.downloadUrl = std::wstring(url.begin(), url.end());
        request.installFolder = folder.wstring();
        request.consoleUserIsAdmin = false;
        request.processIsAdmin = false;
        request.installLanguage = L"zh-CN";
        controller.Init(request);
        controller.Start();
        // Returns as soon as any of these codes is logged, or fails after 60 seconds.
        ASSERT_TRUE(log.WaitFor({1004, 2003, 2004}, std::chrono::seconds(60)));
    }
    const auto events = log.Events();
    // The run must end on a bare 2003, the code a State=Success line raises.
    ASSERT_EQ(events.back(), (Event{2003, 0.0, L""}));
    EXPECT_NE(std::find(events.begin(), events.end(), Event{3000, 0.0, folder.wstring()}), events.end());
    // 3005 with value 2.0 is the event a StartupStyle=UserStartup line raises.
    EXPECT_NE(std::find(events.begin(), events.end(), Event{3005, 2.0, L""}), events.end());
    EXPECT_TRUE(fs::exists(folder / "lexivar.exe"));
    EXPECT_TRUE(fs::exists(dir / "home/Desktop/lexivar.desktop"));
    // The downloaded package must not be left in the install folder.
    EXPECT_FALSE(fs::exists(folder / "__Package_Lexivar.exe"));

    // Reinstalling over it downloads first, then runs the installed uninstaller.
    EventLog second;
    {
        CDownloadInstaller controller(second.Callback());
        DownloadInstallerEnvironment env;
        env.tempFolder = [&] { return (dir / "temp").wstring() + L"/"; };
        controller.SetEnvironment(env);
        const std::string url = nginx.Url("/software/364");
        InstallRequest request;
        request.downloadUrl = std::wstring(url.begin(), url.end());
        request.existingInstallFolder = folder.wstring();
        // Naming the installed folder and its uninstaller makes this a reinstall over the first
        // run.
        request.previousUninstaller = (folder / "uninst.ep").wstring();
        request.installFolder = folder.wstring();
        request.desktopShortcut = false;
        request.quickLaunch = false;
        request.consoleUserIsAdmin = false;
        request.processIsAdmin = false;
        controller.Init(request);
        controller.Start();
        ASSERT_TRUE(second.WaitFor({1004, 2003, 2004, 5004, 5005}, std::chrono::seconds(60)));
    }
    const auto codes = second.Codes();
    ASSERT_FALSE(codes.empty());
    // Codes is a snapshot; the first must be 1001, and 1003 must come before the first 5003.
    EXPECT_EQ(codes.front(), 1001);
    const auto uninstalled = std::find(codes.begin(), codes.end(), 5003);
    // If either code is missing, find gives end(); the next check then reports a missing 5003.
    EXPECT_LT(std::find(codes.begin(), codes.end(), 1003), uninstalled);
    EXPECT_NE(uninstalled, codes.end());
    EXPECT_EQ(codes.back(), 2003);
    EXPECT_FALSE(fs::exists(dir / "home/Desktop/lexivar.desktop"));  // removed, and not asked for again

    // Finally the uninstaller alone removes the product.
    EventLog third;
    {
        // The uninstaller is copied under the name the runner expects; overwrite_existing keeps
        // copy_file from throwing when a copy is already there.
        fs::copy_file(folder / "uninst.ep", dir / "temp/Lexivar_un_asa.exe",
                      fs::copy_options::overwrite_existing);
        CUnInstaller runner(third.Callback(), (dir / "temp/Lexivar_un_asa.exe").wstring(), folder.wstring());
        runner.Start();
    }
    // Nothing waits on this log; it is read once the runner's block has closed.
    EXPECT_EQ(third.Codes().back(), 5003);
    EXPECT_FALSE(fs::exists(folder / "lexivar.exe"));
}
